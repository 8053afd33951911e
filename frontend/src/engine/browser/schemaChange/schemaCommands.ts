// The in-browser engine's table and field commands, with a formula's check, a field's list of choices and
// its numbering.
import type { FieldDef, FieldTypeChangeArgs, FieldUsage, Said, Value } from '../../../wire/generated/commands';
import { compileFormula, isFormulaProblem, renameInFormula } from '../../../formula/index';
import { answer, done, type EngineCore } from '../ground/engineCore';
import type { Handlers } from '../ground/handlerTypes';
import { addField, fieldTaken, newTable, tidyType } from './tableSchema';
import { fieldUsageOf } from './fieldUsage';
import { applyTypeChange, planTypeChange, type TypeChangeAsked } from './fieldTypeChange';
import { compareValues, NULL, uniqueKey, valueText } from '../value/cellValues';
import { conflict, invalid, noSuchField, notFound, Refusal, refuse, said, withPart } from '../value/refusals';
import type { TableState } from '../ground/state';
import { renameField } from '../designs/designRenames';
import { sameIgnoringAsciiCase, sameName } from '../designs/designNames';
import { checkNoVariableNamed } from '../designs/variableUse';
import { checkCounterSettings, checkNumbering, numberRecords, sameCounting, settledCounter, workingCounter } from '../records/numbering';
import { setShown } from '../schema/fieldShown';
import { checkedFieldRules } from './fieldRules';
import { checkHighlights } from '../schema/highlightChecks';
import { checkStartingValue, defaultTarget, shownTarget } from '../schema/fieldSettings';
import { checkDefaultOnList, choiceLimit, listInSight, readListChoices } from '../schema/tableLists';
import { dropFieldWithDependants } from './fieldDrop';

function described(e: EngineCore, t: TableState) {
  return answer('table', e.visibleDef(t));
}

/** Runs a change on one field and answers the table as it is afterwards. */
function onField(e: EngineCore, table: string, field: string, change: (t: TableState, f: FieldDef) => void) {
  const t = e.table(table);
  change(t, e.field(t, field));
  return described(e, t);
}

/** Refuses when two records hold the same value in the field, naming up to five of the values. */
/** The most fields a rule of fields unique together covers. */
const MOST_RULE_FIELDS = 8;

/** Two lists of fields name one rule when they hold the same fields, in any order. */
const sameRule = (a: readonly string[], b: readonly string[]): boolean => a.length === b.length && a.every((x) => b.includes(x));

function uniqueOrRefuse(t: TableState, f: FieldDef): void {
  const groups = new Map<string, { value: Value; count: number }>();
  for (const row of t.rows) {
    const v = row.values[f.ident];
    if (!v || v.type === 'null') continue;
    const k = uniqueKey(v);
    const g = groups.get(k);
    if (g) g.count += 1;
    else groups.set(k, { value: v, count: 1 });
  }
  const repeats = [...groups.values()].filter((g) => g.count > 1);
  if (repeats.length === 0) return;
  repeats.sort((a, b) => b.count - a.count || compareValues(a.value, b.value));
  const items: [string, Said][] = repeats
    .slice(0, 5)
    .map((r) => [`'${valueText(r.value)}' on ${r.count} records`, said('unique.repeatsOn', { count: String(r.count), value: valueText(r.value) })]);
  if (repeats.length > items.length) {
    const more = String(repeats.length - items.length);
    items.push([`and ${more} more`, said('list.more', { count: more })]);
  }
  const values = items.map(([text]) => text).join(', ');
  const table = t.def.display_name;
  const text =
    repeats.length === 1
      ? `more than one record in '${table}' already has the same ${f.display_name} \u2014 ${values}. Sort that out first, and then nothing can add another.`
      : `${repeats.length} values of ${f.display_name} are each on more than one record in '${table}' \u2014 ${values}. Sort those out first, and then nothing can add another.`;
  let message = said('unique.repeats', { count: String(repeats.length), field: f.display_name, table });
  items.forEach(([item, part], i) => (message = withPart(message, `values.${i + 1}`, item, part)));
  refuse(conflict(text, message));
}

/** What a type change asks for: with a formula the type is the formula's, so the one given is not read. */
const asked = (a: FieldTypeChangeArgs): TypeChangeAsked => ({ to: tidyType(a.field_type), formula: a.formula ?? null, keepValues: a.keep_values ?? false });

export const schemaHandlers = {
  create_table: (e, a) => described(e, newTable(e, a.display_name, a.fields)),
  add_field: (e, a) => {
    const t = e.table(a.table);
    addField(e, t, a.field);
    return described(e, t);
  },
  drop_field: (e, a) => onField(e, a.table, a.field, (t, f) => dropFieldWithDependants(e, t, f)),
  check_formula: (e, a) => {
    const t = e.table(a.table);
    try {
      const c = compileFormula(a.formula, e.scopeOf(t));
      return answer('formula', { field_type: c.field_type, describes: c.describes, uses: c.uses, summarises: c.summarises });
    } catch (failure) {
      // The host's answer to a formula it cannot use carries no place in the text.
      if (isFormulaProblem(failure)) refuse(invalid(failure.message, failure.said));
      throw failure;
    }
  },
  add_unique_together: (e, a) => {
    const t = e.table(a.table);
    if (a.fields.length < 2)
      refuse(invalid("a rule like this needs two fields or more; one field on its own is 'no duplicates' on the field", said('unique.needsTwo')));
    if (a.fields.length > MOST_RULE_FIELDS)
      refuse(invalid(`a rule like this can cover at most ${MOST_RULE_FIELDS} fields`, said('unique.tooMany', { max: String(MOST_RULE_FIELDS) })));
    const chosen: FieldDef[] = [];
    for (const ident of a.fields) {
      const f = e.field(t, ident);
      if (chosen.some((c) => c.display_name === f.display_name))
        refuse(invalid(`'${f.display_name}' is in this rule twice`, said('unique.fieldTwice', { field: f.display_name })));
      chosen.push(f);
    }
    const name = t.def.display_name;
    if (t.def.unique_together.some((g) => sameRule(g, a.fields)))
      refuse(invalid(`'${name}' already has that rule`, said('unique.alreadyHas', { table: name })));
    t.def.unique_together.push([...a.fields]);
    return described(e, t);
  },
  drop_unique_together: (e, a) => {
    const t = e.table(a.table);
    const name = t.def.display_name;
    if (!t.def.unique_together.some((g) => sameRule(g, a.fields))) refuse(invalid(`'${name}' has no such rule`, said('unique.noSuchRule', { table: name })));
    t.def.unique_together = t.def.unique_together.filter((g) => !sameRule(g, a.fields));
    return described(e, t);
  },
  set_field_unique: (e, a) =>
    onField(e, a.table, a.field, (t, f) => {
      uniqueOrRefuse(t, f);
      f.unique = true;
    }),
  clear_field_unique: (e, a) =>
    onField(e, a.table, a.field, (_t, f) => {
      // A counting field's numbers stay one a record while it counts.
      if (f.unique && f.counts) {
        const text = `'${f.display_name}' gives each new record the next number, so each number is on one record only. To allow duplicates, choose another starting value first.`;
        refuse(invalid(text, said('counter.keepUnique', { field: f.display_name })));
      }
      f.unique = false;
    }),
  set_field_required: (e, a) =>
    onField(e, a.table, a.field, (t, f) => {
      const empty = a.required ? t.rows.filter((r) => (r.values[f.ident] ?? NULL).type === 'null').map((r) => r.id) : [];
      if (empty.length > 0) {
        const items = empty.slice(0, 5).map(String);
        if (empty.length > 5) items.push(`and ${empty.length - 5} more`);
        const ids = items.join(', ');
        const text =
          empty.length === 1
            ? `'${f.display_name}' can't be required: 1 record in '${t.def.display_name}' holds nothing there — record ${ids}. Fill it in first, and then it can be.`
            : `'${f.display_name}' can't be required: ${empty.length} records in '${t.def.display_name}' hold nothing there — records ${ids}. Fill those in first, and then it can be.`;
        let message = said('required.empty', { count: String(empty.length), field: f.display_name, table: t.def.display_name });
        items.forEach((item, i) => {
          const more = empty.length > 5 && i === 5 ? said('list.more', { count: String(empty.length - 5) }) : null;
          message = withPart(message, `ids.${i + 1}`, item, more);
        });
        refuse(invalid(text, message));
      }
      f.required = a.required;
    }),
  set_field_rules: (e, a) => {
    const t = e.table(a.table);
    const rules = checkedFieldRules(e, t, a.field, a.rules);
    e.field(t, a.field).rules = rules;
    return described(e, t);
  },
  list_choices: (e, a) => {
    const t = e.table(a.table);
    // A field the role hides has no choices to offer: it is not there for the person.
    const f =
      e.visibleDef(t).fields.find((x) => x.ident === a.field) ??
      refuse(notFound(`field '${a.field}'`, said('schema.noSuchField', { field: a.field, table: a.table })));
    // The field's first list, as the host reads it: its own values, or those drawn from another table in the
    // list's order, narrowed by its `when`, of the records the person may see (none from a table or field,
    // drawn from, narrowed or ordered by, that the role keeps from them), at most as many as the host sends.
    const list = f.rules.find((rule) => rule.rule === 'one_of');
    const out: Value[] = !list ? [] : !list.from ? list.values : (readListChoices(e, list.from, true) ?? []).slice(0, choiceLimit);
    return answer('choices', out);
  },
  set_field_formatting: (e, a) =>
    onField(e, a.table, a.field, (t, f) => {
      checkHighlights(e, t, f, a.formatting);
      f.formatting = a.formatting;
    }),
  set_field_shown: (e, a) => {
    const t = e.table(a.table);
    setShown(shownTarget(t, a.field), a.shown);
    return described(e, t);
  },
  set_field_default: (e, a) =>
    onField(e, a.table, defaultTarget(e.table(a.table), a.field).ident, (t, f) => {
      if (!a.counts) {
        const starts = a.default_value ?? null;
        checkStartingValue(f, starts);
        if (JSON.stringify(starts) !== JSON.stringify(f.default_value)) checkDefaultOnList(e, { ...f, default_value: starts });
        f.default_value = starts;
        delete f.counts;
        return;
      }
      // The same counter again, once its settings pass, on a field already set up for it changes nothing, its
      // next number included.
      const working = workingCounter(a.counts, f);
      checkCounterSettings(working, f);
      if (f.counts && f.unique && !f.default_value && sameCounting(f.counts, working)) return;
      // A field that numbers its records is unique and has no starting value of its own.
      const counter = settledCounter(t, f, a.counts);
      if (!f.unique) uniqueOrRefuse(t, f);
      f.unique = true;
      f.default_value = null;
      f.counts = counter;
    }),
  check_numbering: (e, a) => {
    const t = e.table(a.table);
    return answer('numbering', checkNumbering(e, t, e.field(t, a.field), a.counts));
  },
  number_records: (e, a) => {
    const t = e.table(a.table);
    const done = numberRecords(e, t, e.field(t, a.field));
    for (const id of done.ids) e.publish({ notice: 'row_changed', table: t.def.ident, id });
    return answer('numbered', { count: done.count, first: done.first, last: done.last });
  },
  drop_table: (e, a) => {
    const t = e.table(a.table);
    e.state.tables.delete(t.def.ident);
    e.state.retired.add(t.def.ident);
    for (const [name, r] of e.state.relationships) if (r.from.table === t.def.ident || r.to.table === t.def.ident) e.state.relationships.delete(name);
    for (const key of [...e.state.grants.keys()]) if (key.endsWith(` ${t.def.ident}`)) e.state.grants.delete(key);
    e.state.apps = e.state.apps.map((app) => ({ ...app, tables: app.tables.filter((x) => x !== t.def.ident) }));
    return done();
  },
  rename_table: (e, a) => {
    const t = e.table(a.table);
    const name = a.display_name.trim();
    if ([...e.state.tables.values()].some((o) => o !== t && sameName(o.def.display_name, name))) {
      refuse(conflict(`a table named '${name}' already exists`, said('schema.tableTaken', { table: name })));
    }
    if (name === '') refuse(invalid('a table needs a name', said('schema.tableNeedsName')));
    t.def.display_name = name;
    return described(e, t);
  },
  set_table_folder: (e, a) => {
    const t = e.table(a.table);
    const folder = a.folder?.trim() ?? '';
    t.folder = folder === '' ? null : folder;
    return described(e, t);
  },
  rename_field: (e, a) =>
    onField(e, a.table, a.field, (t, f) => {
      const name = a.display_name.trim();
      if (name === '') refuse(invalid('a field needs a name', said('schema.fieldNeedsName')));
      if (t.def.fields.some((o) => o !== f && sameName(o.display_name, name))) refuse(fieldTaken(name));
      if (!sameIgnoringAsciiCase(f.display_name, name)) checkNoVariableNamed(t, name);
      // Other designs first, while their formulas still read the field by its old name.
      renameField(e, t.def.ident, f.ident, name);
      const renamed = (formula: string) => renameInFormula(formula, t.def, t.def.ident, f.ident, name) ?? formula;
      for (const o of t.def.fields) {
        if (o.formula !== null) o.formula = renamed(o.formula);
        for (const r of o.rules) if (r.rule === 'must_be_true') r.formula = renamed(r.formula);
        for (const h of o.formatting) h.when = renamed(h.when);
      }
      // The row filters of the grants on the table read its fields by name too.
      for (const [key, grant] of e.state.grants) if (key.endsWith(` ${t.def.ident}`) && grant.filter !== null) grant.filter = renamed(grant.filter);
      f.display_name = name;
    }),
  field_usage: (e, a) => {
    const t = e.table(a.table);
    // A field the person's role hides is answered as one the table does not have.
    if (e.hiddenFields(t.def.ident).has(a.field)) refuse(noSuchField(a.field, t.def.display_name));
    return answer('usage', fieldUsageOf(e, t, e.field(t, a.field)));
  },
  reorder_fields: (e, a) => {
    const t = e.table(a.table);
    const every = new Set(a.fields);
    if (every.size !== a.fields.length || every.size !== t.def.fields.length || t.def.fields.some((f) => !every.has(f.ident))) {
      const name = t.def.display_name;
      refuse(invalid(`the new order has to name every field of '${name}' exactly once`, said('reorder.everyField', { table: name })));
    }
    t.def.fields = a.fields.map((ident) => e.field(t, ident));
    t.def.fields.forEach((f, i) => (f.display_order = i));
    return described(e, t);
  },
  check_field_type: (e, a) => {
    const t = e.table(a.table);
    const f = e.field(t, a.field);
    return answer('conversion', planTypeChange(e, t, f, asked(a), fieldUsageOf(e, t, f)).change);
  },
  change_field_type: (e, a) => {
    const t = e.table(a.table);
    const f = e.field(t, a.field);
    return answer('conversion', applyTypeChange(e, t, f, planTypeChange(e, t, f, asked(a), fieldUsageOf(e, t, f))));
  },
} satisfies Partial<Handlers>;
