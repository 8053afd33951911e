// A field's rules checked before they are kept, as the host checks them: at most eight, none on a
// worked-out field, lists of several values kept plain, lists kept in a table still there, and no
// stored record already breaking a rule; then the rules in the order the host stores them.
import type { FieldDef, ListFrom, Rule, RuleInput, Said, Value } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { holdsSaid, NULL, storedValue, valueText } from '../value/cellValues';
import { compiledFor } from '../schema/formulaFailure';
import { conflict, invalid, noSuchField, refuse, said, withPart } from '../value/refusals';
import { ruleHolds, ruleSaid, ruleWording } from '../records/rowChecks';
import type { TableState } from '../ground/state';
import { typeWords } from '../schema/typeWords';
import { checkStrictValue } from '../value/strictValue';
import { checkDefaultOnList } from '../schema/tableLists';

export const MOST_RULES = 8;
const MOST_SEVERAL = 200;
const BREAKING_EXAMPLES = 5;

const refused = (text: string, key: string, params: Record<string, string> = {}): never => refuse(invalid(text, said(key, params)));

function ruleOf(r: RuleInput): Rule {
  if (r.rule === 'between') return { rule: 'between', from: r.from ?? null, to: r.to ?? null };
  if (r.rule === 'must_be_true') return r;
  const from = r.from
    ? { table: r.from.table, field: r.from.field, when: r.from.when ?? null, order_by: r.from.order_by ?? null, only: r.from.only ?? false }
    : null;
  return { rule: 'one_of', values: r.values, several: r.several ?? false, from };
}

const listFrom = (r: Rule): ListFrom | null => (r.rule === 'one_of' ? r.from : null);

/** The rules as stored: a list kept in a table goes last, without values of its own. */
function storedOrder(rules: Rule[]): Rule[] {
  return [...rules.filter((r) => !listFrom(r)), ...rules.filter((r) => listFrom(r)).map((r) => ({ ...r, values: [] }))];
}

function checkSeveral(r: Rule, field: FieldDef): void {
  if (r.rule !== 'one_of' || !r.several) return;
  const type = field.field_type;
  if (type.kind !== 'text' && type.kind !== 'memo') {
    const holds = typeWords(type);
    refuse(
      invalid(
        `only a text or long text field can hold several values, and '${field.display_name}' holds ${holds}`,
        withPart(said('rules.severalNotText', { field: field.display_name }), 'holds', holds, holdsSaid(type)),
      ),
    );
  }
  if (r.from) return;
  if (r.values.length > MOST_SEVERAL) {
    refused(`a list that can hold several values can have up to ${MOST_SEVERAL} values, and this has ${r.values.length}`, 'rules.severalTooMany', {
      count: String(r.values.length),
      max: String(MOST_SEVERAL),
    });
  }
  if (r.values.some((v) => v.type === 'null' || valueText(v).trim() === '')) {
    refused('a list that can hold several values cannot have an empty value on it', 'rules.severalEmptyValue');
  }
  for (const v of r.values) {
    const text = valueText(v);
    if (!/[\r\n]/.test(text)) continue;
    const lf = text.indexOf('\n');
    const first = lf < 0 ? text : text.slice(0, lf).replace(/\r$/, '');
    refused(`'${first}' runs onto another line, and a list that can hold several values keeps one value on each line`, 'rules.severalLineBreak', {
      value: first,
    });
  }
}

/** The list's table and fields must still be there, and its condition's value must fit its field. */
function checkListSource(e: EngineCore, from: ListFrom, field: FieldDef): TableState {
  const list =
    e.state.tables.get(from.table) ??
    refused(`The list for '${field.display_name}' names a table that is not there. Choose its table again in Rules.`, 'rules.listTableGone', {
      field: field.display_name,
    });
  for (const ident of [from.field, ...(from.when ? [from.when.field] : []), ...(from.order_by ? [from.order_by] : [])]) {
    if (!list.def.fields.some((f) => f.ident === ident)) {
      refused(
        `The list for '${field.display_name}' names a field that '${list.def.display_name}' does not have. Choose its fields again in Rules.`,
        'rules.listFieldGone',
        {
          field: field.display_name,
          table: list.def.display_name,
        },
      );
    }
  }
  if (from.when) {
    const when = list.def.fields.find((f) => f.ident === from.when!.field)!;
    checkStrictValue(from.when.value, when.field_type, when.display_name);
  }
  return list;
}

/** Stored records whose value is not on an only-these-values list kept in another table. */
function checkRecordsOnList(t: TableState, field: FieldDef, from: ListFrom, list: TableState): void {
  const when = from.when;
  const whenField = when ? list.def.fields.find((f) => f.ident === when.field)! : null;
  const wanted = when && whenField ? storedValue(when.value, whenField) : null;
  const offered = new Set(
    list.rows
      .filter((r) => !when || valueText(r.values[when.field] ?? NULL) === valueText(wanted ?? NULL))
      .map((r) => r.values[from.field] ?? NULL)
      .filter((v) => v.type !== 'null')
      .map(valueText),
  );
  const several = field.rules.some((r) => r.rule === 'one_of' && r.several);
  const breaking = [...t.rows]
    .sort((a, b) => a.id - b.id)
    .filter((row) => {
      const value = row.values[field.ident] ?? NULL;
      if (value.type === 'null') return false;
      const text = valueText(value);
      if (several && value.type === 'text') return text.split('\n').some((line) => line.trim() !== '' && !offered.has(line));
      return !offered.has(text);
    })
    .map((row) => row.id);
  if (breaking.length === 0) return;
  const items: { text: string; said: Said | null }[] = breaking.slice(0, BREAKING_EXAMPLES).map((id) => ({ text: String(id), said: null }));
  if (breaking.length > items.length) {
    const more = String(breaking.length - items.length);
    items.push({ text: `and ${more} more`, said: said('list.more', { count: more }) });
  }
  const one = breaking.length === 1;
  const text =
    `${breaking.length} ${one ? 'record' : 'records'} in '${t.def.display_name}' ${one ? 'holds' : 'hold'} ${one ? 'a value' : 'values'} of '${field.display_name}' ` +
    `that ${one ? 'is' : 'are'} not in '${list.def.display_name}': ${one ? 'record' : 'records'} ${items.map((i) => i.text).join(', ')}. ` +
    `Change ${one ? 'it' : 'those'} first, or leave Only these values unticked.`;
  let message = said('rules.offTableList', {
    count: String(breaking.length),
    field: field.display_name,
    list: list.def.display_name,
    table: t.def.display_name,
  });
  items.forEach((item, i) => (message = withPart(message, `ids.${i + 1}`, item.text, item.said)));
  refuse(invalid(text, message));
}

/** What the host's test of a rule refuses before it is run on the records. */
function checkRuleTest(e: EngineCore, t: TableState, r: Rule, field: FieldDef): void {
  const f = field.display_name;
  if (r.rule === 'between') {
    if (field.field_type.kind === 'boolean') refused(`'${f}' is a yes-or-no field, so it has no range.`, 'rules.yesNoRange', { field: f });
    const bounds = [r.from, r.to].filter((b): b is Value => b !== null && b.type !== 'null');
    bounds.forEach((b) => checkStrictValue(b, field.field_type, f));
    if (bounds.length === 0) refused(`a range for '${f}' needs a bottom, a top, or both.`, 'rules.rangeNeedsEnd', { field: f });
    return;
  }
  if (r.rule === 'must_be_true') {
    // A rule reads the stored fields only: worked-out ones are not there when a record is checked.
    const scope = e.scopeOf(t);
    const c = compiledFor(r.formula, { ...scope, table: { ...scope.table, fields: scope.table.fields.filter((x) => !x.calculated) } });
    if (!c.ok) refuse(invalid(c.text, c.said));
    if (c.formula.field_type.kind !== 'boolean') {
      const kind = typeWords(c.formula.field_type);
      refused(`a rule has to be a yes-or-no test, and this works out to ${kind}. Try something like ${f} > 0.`, 'rules.notYesNo', { field: f, kind });
    }
    return;
  }
  if (r.from) return;
  if (r.values.length === 0) refused(`a list for '${f}' needs something in it.`, 'rules.listEmpty', { field: f });
  r.values.forEach((v) => checkStrictValue(v, field.field_type, f));
}

/** The rules to keep on the field, or the host's first refusal of them. */
export function checkedFieldRules(e: EngineCore, t: TableState, ident: string, given: readonly RuleInput[]): Rule[] {
  const current = t.def.fields.find((f) => f.ident === ident) ?? refuse(noSuchField(ident, t.def.ident));
  if (given.length > MOST_RULES)
    refused(`a field can carry ${MOST_RULES} rules, and this has ${given.length}`, 'rules.tooMany', { count: String(given.length), max: String(MOST_RULES) });
  if (current.calculated) {
    refused(`'${current.display_name}' is worked out from other fields, so there is nothing to check: change the formula instead.`, 'rules.onFormula', {
      field: current.display_name,
    });
  }
  const rules = given.map(ruleOf);
  rules.forEach((r) => checkSeveral(r, current));
  const stored = storedOrder(rules);
  const field: FieldDef = { ...current, rules: stored };
  const lists = new Map<Rule, TableState>();
  for (const r of stored) {
    const from = listFrom(r);
    if (from) lists.set(r, checkListSource(e, from, field));
  }
  for (const r of stored) {
    const from = listFrom(r);
    if (from) {
      if (from.only) checkRecordsOnList(t, field, from, lists.get(r)!);
      continue;
    }
    checkRuleTest(e, t, r, field);
    const broken = t.rows.filter((row) => !ruleHolds(r, row.values[field.ident] ?? NULL, t.def, row.values)).length;
    if (broken > 0) {
      const wording = ruleWording(r, field);
      refuse(
        conflict(
          `${broken} record(s) in '${t.def.display_name}' already break that rule: ${wording}. Sort those out first, and then the file can hold it.`,
          withPart(said('rules.broken', { count: String(broken), table: t.def.display_name }), 'rule', wording, ruleSaid(r, field)),
        ),
      );
    }
  }
  checkDefaultOnList(e, field);
  return stored;
}
