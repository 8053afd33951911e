// A field that becomes worked out by a formula, or gets a new one, analysed as the host analyses it:
// the formula reading the field itself, what could not stand the change, what a summary rules out,
// and how the records would change. The first finding blocks; a formula that does not compile is
// refused. Nothing is written here.
import type { Difference, FieldDef, Said, TableDef, TypeChange, Value } from '../../../wire/generated/commands';
import type { CompiledFormula } from '../../../formula/index';
import { joinsOnField, summariesReading } from './fieldUsage';
import type { EngineCore } from '../ground/engineCore';
import { compiledFor } from '../schema/formulaFailure';
import { fitValue } from '../value/fitValue';
import { NULL, uniqueKey, valueText } from '../value/cellValues';
import { asciiOrder } from '../designs/designNames';
import { grantKey, type StoredRow, type TableState } from '../ground/state';
import { invalid, refuse, said, withList } from '../value/refusals';
import { joinedTexts, usesOfWorkedOutChange } from './workedOutUses';
import type { ChangeUse } from './changeUse';

/** A record whose stored value the formula replaces. */
export interface Replaced {
  row: StoredRow;
  held: Value;
  worksOut: Value;
}

/** What the analysis decided: the change as told, and the field as it would be (none: nothing to change, or refused). */
export interface FormulaPlan {
  change: TypeChange;
  next: FieldDef | null;
  replaced: Replaced[];
}

const DIFFERENCE_EXAMPLES = 5;
const ALONE = ' Write a formula that works out from this record alone.';
const thatOrThose = (n: number, one: string, more: string) => (n === 1 ? one : more);

/** A refused plan: the finding in the change, nothing to write. */
export function blocked(change: TypeChange, text: string, message: Said): FormulaPlan {
  return { change: { ...change, blocked: text, blocked_said: message }, next: null, replaced: [] };
}

function namedFields(table: TableDef, idents: readonly string[]): ChangeUse[] {
  return idents.map((ident) => {
    const name = table.fields.find((f) => f.ident === ident)?.display_name ?? ident;
    return { text: `'${name}'`, said: said('change.named', { field: name }) };
  });
}

const sameExactly = (a: Value, b: Value) => JSON.stringify(a) === JSON.stringify(b);

/** The far tables' idents of the relationships the formula summarises across. */
function farTables(e: EngineCore, t: TableState, compiled: CompiledFormula): string[] {
  const far: string[] = [];
  for (const reach of e.scopeOf(t).reachable ?? []) {
    if (compiled.summarises.includes(reach.name) && !far.includes(reach.far.ident)) far.push(reach.far.ident);
  }
  return far;
}

/** The roles (not administrators) that may read the table but not every record and field of a table the summary reads. */
function rolesMissingFarRecords(e: EngineCore, table: string, far: readonly string[]): string[] {
  const fullyRead = (role: string, other: string) => {
    const g = e.state.grants.get(grantKey(role, other));
    return g !== undefined && g.permissions.read && g.filter === null && !Object.values(g.field_access).includes('hidden');
  };
  return e.state.roles
    .filter((r) => !r.is_admin && e.state.grants.get(grantKey(r.name, table))?.permissions.read === true)
    .filter((r) => far.some((other) => !fullyRead(r.name, other)))
    .map((r) => r.name)
    .sort(asciiOrder);
}

/** What a field that would summarise other records cannot be: unique, in a rule of fields together, joined on, summarised. */
function summaryFinding(e: EngineCore, t: TableState, field: FieldDef): [string, Said] | null {
  const name = field.display_name;
  if (field.unique) {
    return [
      `'${name}' allows no duplicates, so it cannot summarise other records \u2014 what they add up to can repeat.${ALONE}`,
      said('change.summaryUnique', { field: name }),
    ];
  }
  const rule = t.def.unique_together.find((r) => r.includes(field.ident));
  if (rule) {
    const fields = namedFields(
      t.def,
      rule.filter((m) => m !== field.ident),
    );
    return [
      `'${name}' is in a rule with ${joinedTexts(fields)} that the records may not repeat together, and a field that summarises other records is not a column such a rule can hold. Take that rule away first, or write a formula that works out from this record alone.`,
      withList(said('change.summaryTogether', { field: name }), 'fields', fields),
    ];
  }
  const joins = joinsOnField(e, t.def.ident, field.ident).map((join): ChangeUse => ({
    text: `the join '${join}'`,
    said: said('change.use.join', { name: join }),
  }));
  if (joins.length > 0) {
    return [
      `'${name}' is matched on by ${joinedTexts(joins)}, and a field that summarises other records is not a column a join can match on. Change ${thatOrThose(joins.length, 'that join', 'those joins')} first, or write a formula that works out from this record alone.`,
      withList(said('change.summaryJoined', { field: name }), 'names', joins),
    ];
  }
  const on = summariesReading(e, t.def.ident, field.ident).map((s): ChangeUse => ({
    text: `'${s.field.display_name}' on ${s.table.def.display_name}`,
    said: said('change.summaryOn', { field: s.field.display_name, table: s.table.def.display_name }),
  }));
  if (on.length > 0) {
    return [
      `'${name}' is summarised across a join by ${joinedTexts(on)}, and a summary cannot read a field that summarises other records itself. Change ${thatOrThose(on.length, 'that', 'those')} first, or write a formula that works out from this record alone.`,
      withList(said('change.summarySummarised', { field: name }), 'uses', on),
    ];
  }
  return null;
}

/** Works the formula out for every record and compares it with what the field holds; a finding blocks. */
function compareRecords(e: EngineCore, t: TableState, field: FieldDef, compiled: CompiledFormula, told: TypeChange, next: FieldDef): FormulaPlan {
  const replaced: Replaced[] = [];
  const differences: Difference[] = [];
  let differ = 0;
  let filled = 0;
  const stored = !field.calculated && !field.summarises;
  const summary = compiled.summarises.length > 0;
  const load = (ident: string) => e.formulaRows(ident);
  const worked = new Map<number, Value>();
  const seen = new Set<string>();
  let repeats = 0;
  for (const row of [...t.rows].sort((a, b) => a.id - b.id)) {
    const record = e.recordOf(t, row);
    const held = record[field.ident] ?? NULL;
    const worksOut = compiled.run(record, load);
    worked.set(row.id, worksOut);
    if (!summary && field.unique && worksOut.type !== 'null') {
      const key = valueText(worksOut);
      if (seen.has(key)) repeats += 1;
      seen.add(key);
    }
    const asNew = held.type === 'null' ? held : fitValue(held, told.to);
    if (asNew !== null && sameExactly(asNew, worksOut)) continue;
    differ += 1;
    if (held.type === 'null') filled += 1;
    if (differences.length < DIFFERENCE_EXAMPLES) differences.push({ id: row.id, held, works_out: worksOut });
    if (stored) replaced.push({ row, held, worksOut });
  }
  const change: TypeChange = { ...told, differ, filled, differences };
  const name = field.display_name;
  if (repeats > 0) {
    return blocked(
      change,
      `'${name}' allows no duplicates, and what the formula works out would repeat for ${repeats} ${repeats === 1 ? 'record' : 'records'}. Change the formula so it tells them apart.`,
      said('change.calculatedRepeats', { count: String(repeats), field: name }),
    );
  }
  const plan: FormulaPlan = { change, next, replaced };
  if (summary) return plan;
  for (const rule of t.def.unique_together) {
    if (!rule.includes(field.ident)) continue;
    const groups = new Map<string, number>();
    for (const row of t.rows) {
      const members = rule.map((m) => (m === field.ident ? (worked.get(row.id) ?? NULL) : (row.values[m] ?? NULL)));
      if (members.some((v) => v.type === 'null')) continue;
      const key = JSON.stringify(members.map(uniqueKey));
      groups.set(key, (groups.get(key) ?? 0) + 1);
    }
    if (![...groups.values()].some((n) => n > 1)) continue;
    const fields = namedFields(
      t.def,
      rule.filter((m) => m !== field.ident),
    );
    return blocked(
      change,
      `'${name}' is in a rule with ${joinedTexts(fields)} that the records may not repeat together, and with what the formula works out, some records would repeat one another. Change the formula, or take that rule away first.`,
      withList(said('change.calculatedTogether', { field: name }), 'fields', fields),
    );
  }
  return plan;
}

/** The analysis of giving `field` the formula (already trimmed), starting from the change as told so far. */
export function analyseFormulaChange(e: EngineCore, t: TableState, field: FieldDef, formula: string, told: TypeChange): FormulaPlan {
  // The formula reads the field as a stored one, so reading itself is found rather than refused as unknown.
  const asStored = { ...t.def, fields: t.def.fields.map((f) => (f.ident === field.ident ? { ...f, formula: null, calculated: false, summarises: false } : f)) };
  const c = compiledFor(formula, { ...e.scopeOf(t), table: asStored });
  if (!c.ok) refuse(invalid(c.text, c.said));
  const compiled = c.formula;
  const change: TypeChange = { ...told, formula, to: compiled.field_type };
  const name = field.display_name;
  if (compiled.uses.includes(field.ident) || compiled.readsFar.some(([tt, ff]) => tt === t.def.ident && ff === field.ident)) {
    return blocked(
      change,
      `The formula for '${name}' reads '${name}' itself, so it could never be worked out. Write it from other fields.`,
      said('change.readsItself', { field: name }),
    );
  }
  if (field.calculated && field.formula === formula) return { change, next: null, replaced: [] };

  const next: FieldDef = {
    ...field,
    field_type: compiled.field_type,
    formula,
    calculated: true,
    summarises: compiled.summarises.length > 0,
    required: false,
    default_value: null,
    rules: [],
  };
  const after: TableDef = { ...t.def, fields: t.def.fields.map((f) => (f.ident === field.ident ? next : f)) };
  const uses = usesOfWorkedOutChange(e, t, t.def, after, field.ident);
  if (uses.length > 0) {
    return blocked(
      change,
      `'${name}' is used by ${joinedTexts(uses)}, which could not stand once it is worked out from other fields \u2014 change ${thatOrThose(uses.length, 'that', 'those')} first.`,
      withList(said('change.usedBy', { field: name }), 'uses', uses),
    );
  }
  if (next.summarises) {
    const finding = summaryFinding(e, t, field);
    if (finding) return blocked(change, ...finding);
    change.hidden_from = rolesMissingFarRecords(e, t.def.ident, farTables(e, t, compiled));
  }
  return compareRecords(e, t, field, compiled, change, next);
}
