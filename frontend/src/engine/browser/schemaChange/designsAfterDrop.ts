// The kept designs of a dropped field, carried through as the host carries them: finds, reports
// and queries that depend on it are deleted; forms, certificates and macros lose the parts that
// use it; other fields' highlights and rules that read it go; choice lists drawn from it go; row
// filters that read it become 'false'.
import type { FieldDef, Form, Item, Rule, Step, TableDef } from '../../../wire/generated/commands';
import { formulaRefersTo } from '../../../formula/index';
import type { EngineCore } from '../ground/engineCore';
import { farTable, findNamesField, queryUsesField, reportReadsField } from '../designs/designFieldUses';
import { stepUsesField } from '../designs/stepUses';
import type { TableState } from '../ground/state';

/** Related panels that reach the field's table lose it as a column and as their sort; true when any did. */
function pruneRelatedItems(e: EngineCore, items: Item[], formTable: string, table: string, field: string): boolean {
  let changed = false;
  for (const item of items) {
    if (item.item !== 'related' || farTable(e, item.relationship, formTable) !== table) continue;
    const columns = item.columns.filter((c) => c !== field);
    if (columns.length !== item.columns.length) {
      item.columns = columns;
      changed = true;
    }
    if (item.sort?.field === field) {
      item.sort = null;
      changed = true;
    }
  }
  return changed;
}

/** Takes out the steps that use the field; true when any went. */
export function dropStepsWhere(steps: Step[], goes: (s: Step) => boolean): boolean {
  const kept = steps.filter((s) => !goes(s));
  if (kept.length === steps.length) return false;
  steps.splice(0, steps.length, ...kept);
  return true;
}

/** Buttons left with nothing to do go, as do ones that never had a step. */
export const withoutIdleButtons = (items: Item[]): Item[] => items.filter((i) => i.item !== 'button' || i.steps.length > 0);

/** One form of `formTable` with the field of `def` taken out; true when anything changed. */
function pruneForm(e: EngineCore, form: Form, formTable: string, def: TableDef, field: string): boolean {
  const table = def.ident;
  const count = form.items.length;
  let changed = false;
  if (formTable === table) {
    form.items = form.items.filter((i) => !(i.item === 'field' && !i.via && i.field === field));
    for (const item of form.items) if (item.item === 'button') changed = dropStepsWhere(item.steps, (s) => stepUsesField(s, def, field)) || changed;
    form.items = withoutIdleButtons(form.items);
  }
  changed = pruneRelatedItems(e, form.items, formTable, table, field) || changed;
  form.items = form.items.filter((i) => !(i.item === 'field' && i.via != null && i.field === field && farTable(e, i.via, formTable) === table));
  return changed || form.items.length !== count;
}

/** The finds of the table naming the field go; their names, for the reports that cover them. */
function dropFinds(t: TableState, field: string): string[] {
  const gone = [...t.finds.entries()].filter(([, s]) => findNamesField(s.find, field)).map(([name]) => name);
  for (const name of gone) t.finds.delete(name);
  return gone;
}

/** A report deleted with its pin. */
export function forgetReport(e: EngineCore, name: string): void {
  e.state.reports.delete(name);
  e.state.pins.reports = e.state.pins.reports.filter((p) => p !== name);
}

/** A worksheet deleted with its pin. */
export function forgetQuery(e: EngineCore, name: string): void {
  e.state.queries.delete(name);
  e.state.pins.queries = e.state.pins.queries.filter((p) => p !== name);
}

function dropReports(e: EngineCore, table: string, field: string, finds: readonly string[]): void {
  for (const [name, { design: report }] of [...e.state.reports]) {
    if (reportReadsField(e, report, table, field, finds)) forgetReport(e, name);
    else if (report.layout.layout === 'certificate') {
      pruneRelatedItems(e, report.layout.form.items, report.table, table, field);
    }
  }
}

function dropQueries(e: EngineCore, table: string, field: string): void {
  for (const [name, { design: query }] of [...e.state.queries]) {
    if (query.table === table && queryUsesField(query, field)) forgetQuery(e, name);
  }
}

/** What a choice list of any table drawing on the dropped field keeps: none when it draws or chooses by it; no order by it. */
function prunedListRules(rules: Rule[], table: string, field: string): Rule[] {
  return rules.flatMap((rule): Rule[] => {
    const from = rule.rule === 'one_of' ? rule.from : null;
    if (rule.rule !== 'one_of' || from === null || from.table !== table) return [rule];
    if (from.field === field || from.when?.field === field) return [];
    return [from.order_by === field ? { ...rule, from: { ...from, order_by: null } } : rule];
  });
}

/**
 * Inside the drop, once the relationships that joined on the field are gone and while `t` still
 * holds it: everything kept that names the field is deleted or trimmed.
 */
export function dropFieldFromDesigns(e: EngineCore, t: TableState, field: FieldDef): void {
  const def = t.def;
  const table = def.ident;
  const ident = field.ident;
  const scope = e.scopeOf(t);
  const reads = (formula: string) => formulaRefersTo(formula, scope, table, ident);
  dropReports(e, table, ident, dropFinds(t, ident));
  dropQueries(e, table, ident);
  for (const f of def.fields) {
    if (f === field) continue;
    f.formatting = f.formatting.filter((h) => !reads(h.when));
    // A check that reads a column no longer there could never be worked out.
    f.rules = f.rules.filter((r) => r.rule !== 'must_be_true' || !reads(r.formula));
  }
  for (const other of e.state.tables.values()) {
    for (const { design: form } of other.forms.values()) pruneForm(e, form, other.def.ident, def, ident);
    for (const f of other.def.fields) f.rules = prunedListRules(f.rules, table, ident);
  }
  // A macro whose every step used the field stays, with no steps.
  for (const { design: macro } of t.macros.values()) dropStepsWhere(macro.steps, (s) => stepUsesField(s, def, ident));
  // A row filter reading a field no longer there would let every record through or none at random;
  // 'false' lets none through until someone sets it again.
  for (const [key, grant] of e.state.grants) {
    if (key.endsWith(` ${table}`) && grant.filter !== null && formulaRefersTo(grant.filter, def, table, ident)) grant.filter = 'false';
  }
}
