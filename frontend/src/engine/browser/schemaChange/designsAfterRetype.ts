// A field's new type carried through the kept designs that read it, as the host carries it: saved
// finds, reports and worksheets are converted, trimmed of what the type cannot give, or deleted
// when they no longer stand; highlights, button and macro steps that worked under the old type and
// no longer do are taken out; row filters that stop deciding become 'false'. The finds that would
// break, and the reports and worksheets that would break or change, are the uses a new formula names.
import type { Asks, Find, FieldType, Item, Query, QueryInput, Report, Step, TableDef, Total, Variable } from '../../../wire/generated/commands';
import type { Reach } from '../../../formula/index';
import type { EngineCore } from '../ground/engineCore';
import { typeGives } from '../reports/crosstabCheck';
import { findNamesField, queryUsesField, reportReadsField } from '../designs/designFieldUses';
import { asciiOrder, inFolderOrder } from '../designs/designNames';
import { dropStepsWhere, forgetQuery, forgetReport, withoutIdleButtons } from './designsAfterDrop';
import { findOf, queryOf } from '../designs/designShapes';
import { compiledFor } from '../schema/formulaFailure';
import { plainCopy } from '../value/plainCopy';
import { checkReport } from '../reports/reportCheck';
import { checkQuery } from '../reports/reportRun';
import { retypeFind } from './retypeFind';
import { passes, said } from '../value/refusals';
import type { TableState } from '../ground/state';
import { stepFits, stepUsesField } from '../designs/stepUses';
import { filterWorks } from '../people/grantFilter';
import type { ChangeUse } from './changeUse';

type TypeClass = 'text' | 'numbers' | 'dates' | 'time' | 'yes_no';

function typeClass(type: FieldType): TypeClass {
  switch (type.kind) {
    case 'text':
    case 'memo':
      return 'text';
    case 'integer':
    case 'number':
    case 'decimal':
      return 'numbers';
    case 'date':
    case 'timestamp':
      return 'dates';
    case 'time':
      return 'time';
    case 'boolean':
      return 'yes_no';
  }
}

/** More than a change of display: another kind, another text length, another decimal scale or currency. */
export function typeChanged(from: FieldType, to: FieldType): boolean {
  if (from.kind === 'text' && to.kind === 'text') return (from.max_len ?? null) !== (to.max_len ?? null);
  if (from.kind === 'decimal' && to.kind === 'decimal')
    return from.scale !== to.scale || JSON.stringify(from.currency ?? null) !== JSON.stringify(to.currency ?? null);
  return from.kind !== to.kind;
}

function typeAsks(asks: Asks, type: FieldType): boolean {
  if (typeClass(type) === 'text') return true;
  if (type.kind === 'boolean') return asks === 'is';
  return asks !== 'contains';
}

interface Retype {
  field: string;
  to: FieldType;
  classChanges: boolean;
  after: TableDef;
  variables: readonly Variable[];
}

/** Drops the totals on the field the type cannot give; true when any went. */
function dropTotals(totals: Total[], r: Retype): boolean {
  const kept = totals.filter((t) => t.field !== r.field || typeGives(t.summary, r.to));
  if (kept.length === totals.length) return false;
  totals.splice(0, totals.length, ...kept);
  return true;
}

/**
 * The find compares the field in a way that means something else once the field is of another
 * class: only the empty tests mean the same of every class. A criterion through a relationship tests
 * the other table's field, which the change leaves alone.
 */
function losesMeaning(find: Find, r: Retype): boolean {
  return (
    r.classChanges &&
    find.requests.some((q) => q.criteria.some((c) => c.field === r.field && (c.via ?? null) === null && c.test !== 'empty' && c.test !== 'not_empty'))
  );
}

/** A find that would select other records than it did is not carried: it goes. */
const convertFind = (find: Find, r: Retype): Find | null => (losesMeaning(find, r) ? null : retypeFind(find, r.field, r.variables, r.to, r.after));

/** What becomes of one design: kept as it was, rewritten, or deleted. */
interface Outcome<D> {
  stands: boolean;
  changed: boolean;
  design: D;
}

/** A find the design holds, carried; the outcome's flags take what it did. */
function carryHeldFind<D>(out: Outcome<D>, find: Find, r: Retype, put: (f: Find) => void): void {
  const converted = convertFind(find, r);
  if (converted === null) out.stands = false;
  else if (JSON.stringify(converted) !== JSON.stringify(find)) {
    put(converted);
    out.changed = true;
  }
}

function retypeReport(given: Report, r: Retype, table: string, brokenFinds: readonly string[]): Outcome<Report> {
  const rep = plainCopy(given);
  const out: Outcome<Report> = { stands: true, changed: false, design: rep };
  if (rep.table !== table) return out;
  const fits = (cell: Total) => cell.field !== r.field || typeGives(cell.summary, r.to);
  const l = rep.layout;
  if (l.layout === 'list') out.changed = dropTotals(l.totals, r) || out.changed;
  else if (l.layout === 'crosstab') {
    out.changed = dropTotals(l.more, r) || out.changed;
    if (!fits(l.cell)) {
      const next = l.more.shift();
      if (next === undefined) out.stands = false;
      else {
        l.cell = next;
        out.changed = true;
      }
    }
  } else if (l.layout === 'chart' && !fits(l.cell)) out.stands = false;
  const questions = rep.parameters.filter((p) => p.field !== r.field || typeAsks(p.test, r.to));
  if (questions.length !== rep.parameters.length) {
    rep.parameters = questions;
    out.changed = true;
  }
  const records = rep.records;
  if (records.records === 'saved' && brokenFinds.includes(records.value)) out.stands = false;
  else if (records.records === 'only' && findNamesField(records.value, r.field)) carryHeldFind(out, records.value, r, (f) => (records.value = f));
  return out;
}

function retypeQuery(given: QueryInput, r: Retype): Outcome<Query> {
  const q = plainCopy(queryOf(given));
  const out: Outcome<Query> = { stands: true, changed: false, design: q };
  out.changed = dropTotals(q.summaries, r);
  const held = q.find;
  if (held && findNamesField(held, r.field)) {
    carryHeldFind(out, held, r, (f) => (q.find = f));
  }
  return out;
}

const namedUse = (key: string, kind: string, name: string): ChangeUse => ({ text: `the ${kind} '${name}'`, said: said(key, { name }) });

const byName = <T>(entries: [string, T][]) => entries.sort(([a], [b]) => asciiOrder(a, b));

interface RetypedDesigns {
  uses: ChangeUse[];
  /** Writes what the new type leaves of each design. */
  carry: () => void;
}

function retypeDesigns(e: EngineCore, t: TableState, r: Retype): RetypedDesigns {
  const table = r.after.ident;
  const uses: ChangeUse[] = [];
  const writes: (() => void)[] = [];
  const broken: string[] = [];
  for (const [name, kept] of byName([...t.finds.entries()])) {
    if (!findNamesField(kept.find, r.field)) continue;
    const converted = convertFind(findOf(kept.find), r);
    if (converted === null) {
      broken.push(name);
      uses.push(namedUse('change.use.find', 'saved find', name));
    }
    writes.push(() => (converted === null ? t.finds.delete(name) : (kept.find = converted)));
  }
  const reportsGone: string[] = [];
  for (const [name, kept] of inFolderOrder(e.state.reports)) {
    if (!reportReadsField(e, kept.design, table, r.field, broken)) continue;
    const o = retypeReport(kept.design, r, table, broken);
    // What the carrying left must still pass the checks of a run over the new definition.
    if (o.stands && o.design.table === table && !passes(() => checkReport(o.design, r.after))) o.stands = false;
    if (!o.stands) reportsGone.push(name);
    if (!o.stands || o.changed) uses.push(namedUse('change.use.report', 'report', name));
    writes.push(() => {
      if (!o.stands) forgetReport(e, name);
      else if (o.changed) kept.design = o.design;
    });
  }
  for (const [name, kept] of byName([...e.state.queries.entries()])) {
    if (kept.design.table !== table || !queryUsesField(kept.design, r.field)) continue;
    const o = retypeQuery(kept.design, r);
    if (o.stands && !passes(() => checkQuery(o.design, r.after))) o.stands = false;
    if (!o.stands || o.changed) uses.push(namedUse('change.use.worksheet', 'worksheet', name));
    writes.push(() => {
      if (!o.stands) forgetQuery(e, name);
      else if (o.changed) kept.design = o.design;
    });
  }
  for (const find of broken) uses.push(...runnersOf(e, table, find, reportsGone));
  return { uses, carry: () => writes.forEach((w) => w()) };
}

/** Top-level steps only, as the host reads them: run_find in a design of the find's table, open_table of that table through it. */
const stepsRun = (steps: readonly Step[], holder: string, table: string, find: string) =>
  steps.some((s) => (s.step === 'run_find' && holder === table && s.name === find) || (s.step === 'open_table' && s.table === table && s.find === find));

const buttonsRun = (items: readonly Item[], holder: string, table: string, find: string) =>
  items.some((item) => item.item === 'button' && stepsRun(item.steps, holder, table, find));

/**
 * The designs that stay but run a saved find the change deletes: their step would find nothing to
 * run, so the person is told with the plan. Reports by their certificate's buttons, then forms and
 * macros of every table.
 */
function runnersOf(e: EngineCore, table: string, find: string, reportsGone: readonly string[]): ChangeUse[] {
  const uses: ChangeUse[] = [];
  const runner = (key: string, text: string, name: string) => uses.push({ text, said: said(key, { name, find }) });
  for (const [name, kept] of inFolderOrder(e.state.reports)) {
    const l = kept.design.layout;
    if (reportsGone.includes(name) || l.layout !== 'certificate' || !buttonsRun(l.form.items, kept.design.table, table, find)) continue;
    runner('change.use.reportRunsFind', `the report '${name}', whose buttons run the saved find '${find}'`, name);
  }
  const tables = [...e.state.tables.values()].sort((a, b) => (a.def.ident < b.def.ident ? -1 : a.def.ident > b.def.ident ? 1 : 0));
  for (const t of tables) {
    for (const [name, kept] of byName([...t.forms.entries()])) {
      if (buttonsRun(kept.design.items, t.def.ident, table, find))
        runner('change.use.formRunsFind', `the form '${name}', whose buttons run the saved find '${find}'`, name);
    }
  }
  for (const t of tables) {
    for (const [name, kept] of byName([...t.macros.entries()])) {
      if (stepsRun(kept.design.steps, t.def.ident, table, find))
        runner('change.use.macroRunsFind', `the macro '${name}', which runs the saved find '${find}'`, name);
    }
  }
  return uses;
}

function retypeOf(t: TableState, after: TableDef, field: string, from: FieldType, to: FieldType): Retype {
  return { field, to, classChanges: typeClass(from) !== typeClass(to), after, variables: t.variables };
}

/** The saved finds that would break, then the reports and worksheets that would break or change, were the field to take the new type. */
export function retypedDesignUses(e: EngineCore, t: TableState, after: TableDef, field: string, from: FieldType, to: FieldType): ChangeUse[] {
  if (!typeChanged(from, to)) return [];
  return retypeDesigns(e, t, retypeOf(t, after, field, from, to)).uses;
}

/**
 * Once the field holds its new type, with `before` and `after` the table's definitions on either
 * side of the change; nothing happens when the type's kind and settings did not change.
 */
export function carryTypeChange(e: EngineCore, t: TableState, before: TableDef, after: TableDef, field: string, from: FieldType, to: FieldType): void {
  if (!typeChanged(from, to)) return;
  retypeDesigns(e, t, retypeOf(t, after, field, from, to)).carry();
  const reach: readonly Reach[] | undefined = e.scopeOf(t).reachable;
  const decides = (table: TableDef, formula: string) => {
    const c = compiledFor(formula, { table, reachable: reach, readsWorkedOut: true });
    return c.ok && c.formula.kind.name === 'boolean';
  };
  const stopsDeciding = (formula: string) => decides(before, formula) && !decides(after, formula);
  // A step broken already is left to its owner.
  const breaks = (s: Step) => stepUsesField(s, before, field) && stepFits(s, before, reach) && !stepFits(s, after, reach);
  for (const f of t.def.fields) {
    if (f.ident !== field) f.formatting = f.formatting.filter((h) => !stopsDeciding(h.when));
  }
  for (const { design: form } of t.forms.values()) {
    let changed = false;
    for (const item of form.items) if (item.item === 'button') changed = dropStepsWhere(item.steps, breaks) || changed;
    // A button that lost every step has nothing left to do.
    if (changed) form.items = withoutIdleButtons(form.items);
  }
  for (const { design: macro } of t.macros.values()) dropStepsWhere(macro.steps, breaks);
  // A row filter that no longer decides would let records through at random; 'false' lets none
  // through until someone sets it again.
  for (const [key, grant] of e.state.grants) {
    if (key.endsWith(` ${t.def.ident}`) && grant.filter !== null && filterWorks(before, grant.filter) && !filterWorks(after, grant.filter))
      grant.filter = 'false';
  }
}
