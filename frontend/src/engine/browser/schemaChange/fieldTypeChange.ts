// Changing a field's type or formula in the in-browser engine, as the host plans and carries it out:
// a new formula is analysed for what it would do, a worked-out field becomes typed in holding what
// its formula works out now, and a stored field's values are carried into the new type, and with
// them the kept designs that read it.
import type { FieldDef, FieldDefault, FieldType, FieldUsage, Said, TableDef, TypeChange, Value } from '../../../wire/generated/commands';
import { carryTypeChange, retypedDesignUses } from './designsAfterRetype';
import type { EngineCore } from '../ground/engineCore';
import { fitValue } from '../value/fitValue';
import { NULL, uniqueKey, valueText } from '../value/cellValues';
import { analyseFormulaChange, blocked, type FormulaPlan, type Replaced } from './formulaChange';
import { FIXED_STAMP, type StoredRow, type TableState } from '../ground/state';
import { invalid, refuse, said } from '../value/refusals';
import { brokenJoinFinding, emptiedListFinding, lossesFinding, retypeFinding } from './typeChangeFindings';

export interface TypeChangeAsked {
  to: FieldType;
  formula: string | null;
  keepValues: boolean;
}

interface Tally {
  kept: number;
  lost: number;
  repeats: number;
  examples: string[];
  /** Each record's value in the new type; an emptied one is among `replaced`. */
  values: Map<number, Value>;
  replaced: Replaced[];
}

/** The plan, and how the values are carried when it goes ahead. */
export interface TypeChangePlan extends FormulaPlan {
  /** The field's values in the new type, when they are carried over; none when a formula works them out. */
  carried: Map<number, Value> | null;
}

// The host strips these from a formula before reading it.
const trimmed = (text: string) => text.replace(/^[ \t\r\n\f\v]+|[ \t\r\n\f\v]+$/g, '');

/** Carries each record's value (stored, or worked out) into the new type, counting what comes and what is lost. */
function tallyRetype(e: EngineCore, t: TableState, f: FieldDef, to: FieldType): Tally {
  const tally: Tally = { kept: 0, lost: 0, repeats: 0, examples: [], values: new Map(), replaced: [] };
  const seen = new Set<string>();
  for (const row of [...t.rows].sort((a, b) => a.id - b.id)) {
    const v = f.calculated ? (e.recordOf(t, row)[f.ident] ?? NULL) : (row.values[f.ident] ?? NULL);
    if (v.type === 'null') continue;
    const fitted = fitValue(v, to);
    if (fitted === null || fitted.type === 'null') {
      tally.lost += 1;
      if (tally.examples.length < 5) tally.examples.push(valueText(v));
      tally.replaced.push({ row, held: v, worksOut: NULL });
      continue;
    }
    tally.kept += 1;
    tally.values.set(row.id, fitted);
    // Values the new type stores alike repeat.
    const key = uniqueKey(fitted);
    if (f.unique && seen.has(key)) tally.repeats += 1;
    seen.add(key);
  }
  return tally;
}

const refused = (change: TypeChange, [text, message]: [string, Said]): TypeChangePlan => ({ ...blocked(change, text, message), carried: null });

function retyped(change: TypeChange, f: FieldDef, to: FieldType, tally: Tally, next: FieldDef): TypeChangePlan {
  const counted = { ...change, kept: tally.kept, lost: tally.lost, examples: tally.examples };
  const finding = lossesFinding(f, to, tally);
  if (finding) return refused(counted, finding);
  return { change: counted, next, replaced: tally.replaced, carried: tally.values };
}

/** What the change would do, and whether it may. */
export function planTypeChange(e: EngineCore, t: TableState, f: FieldDef, asked: TypeChangeAsked, usage: FieldUsage): TypeChangePlan {
  const plan = plannedChange(e, t, f, asked, usage);
  if (plan.next === null) return plan;
  const finding = emptiedListFinding(e, t, f, plan.next.field_type) ?? brokenJoinFinding(e, t, f, plan.next.field_type);
  if (finding) return refused(plan.change, finding);
  // The designs that go or change with the field, and those left running a find that goes.
  const after: TableDef = { ...t.def, fields: t.def.fields.map((x) => (x.ident === f.ident ? plan.next! : x)) };
  const goes = retypedDesignUses(e, t, after, f.ident, f.field_type, plan.next.field_type).map((use) => use.said);
  return goes.length > 0 ? { ...plan, change: { ...plan.change, goes } } : plan;
}

function plannedChange(e: EngineCore, t: TableState, f: FieldDef, asked: TypeChangeAsked, usage: FieldUsage): TypeChangePlan {
  const change: TypeChange = {
    field: f.display_name,
    from: f.field_type,
    to: asked.formula !== null ? f.field_type : asked.to,
    records: t.rows.length,
    kept: 0,
    lost: 0,
    examples: [],
    blocked: null,
    blocked_said: null,
    usage,
    formula: null,
    differ: 0,
    filled: 0,
    differences: [],
    hidden_from: [],
  };
  if (asked.formula !== null) return { ...analyseFormulaChange(e, t, f, trimmed(asked.formula), change), carried: null };
  if (f.calculated || f.summarises) {
    if (asked.keepValues) {
      const next: FieldDef = {
        ...f,
        field_type: asked.to,
        calculated: false,
        formula: null,
        summarises: false,
        required: false,
        default_value: null,
        rules: [],
      };
      return retyped(change, f, asked.to, tallyRetype(e, t, f, asked.to), next);
    }
    const name = f.display_name;
    return refused(change, [
      `'${name}' is worked out from a formula, and holds whatever the formula says. Change the formula instead.`,
      said('change.formula', { field: name }),
    ]);
  }
  if (sameStorage(f.field_type, asked.to)) {
    // Held as they are: nothing to convert, only the type's settings change.
    const kept = t.rows.filter((r) => (r.values[f.ident] ?? NULL).type !== 'null').length;
    const next = JSON.stringify(f.field_type) === JSON.stringify(asked.to) ? null : { ...f, field_type: asked.to };
    return { change: { ...change, kept }, next, replaced: [], carried: null };
  }
  const finding = retypeFinding(e, t, f, asked.to);
  if (finding) return refused(change, finding);
  return retyped(change, f, asked.to, tallyRetype(e, t, f, asked.to), { ...f, field_type: asked.to, default_value: defaultForType(f.default_value, asked.to) });
}

/** A starting value carried into the new type; one the type cannot hold is dropped. */
function defaultForType(given: FieldDefault | null, to: FieldType): FieldDefault | null {
  if (given === null) return null;
  switch (given.default) {
    case 'value': {
      const fitted = fitValue(given.value, to);
      return fitted === null || fitted.type === 'null' ? null : { default: 'value', value: fitted };
    }
    case 'today':
      return to.kind === 'date' ? given : null;
    case 'now':
      return to.kind === 'time' || to.kind === 'timestamp' ? given : null;
    default:
      return given;
  }
}

function sameStorage(a: FieldType, b: FieldType): boolean {
  if (a.kind === 'decimal' && b.kind === 'decimal') return a.scale === b.scale;
  if (a.kind === 'text' && b.kind === 'text') return (a.max_len ?? null) === (b.max_len ?? null);
  return a.kind === b.kind;
}

/** A record whose value the change replaced: a new version, its stamp and its history. */
function noteReplaced(e: EngineCore, t: TableState, f: FieldDef, { row, held, worksOut }: Replaced): void {
  row.version += 1;
  row.audit = { ...row.audit, updated_at: FIXED_STAMP, updated_by: e.state.author };
  e.state.history.push({
    table: t.def.ident,
    row_id: row.id,
    at: FIXED_STAMP,
    by: e.state.author,
    by_user_id: null,
    kind: 'changed',
    field: f.ident,
    field_name: f.display_name,
    old: held,
    new: worksOut,
  });
}

function storeValues(rows: StoredRow[], ident: string, values: Map<number, Value> | null): void {
  for (const row of rows) {
    const { [ident]: _old, ...rest } = row.values;
    const v = values?.get(row.id);
    row.values = v === undefined ? rest : { ...rest, [ident]: v };
  }
}

/** Carries the plan out: refused when it is blocked, nothing done when there is nothing to change. */
export function applyTypeChange(e: EngineCore, t: TableState, f: FieldDef, plan: TypeChangePlan): TypeChange {
  const { change, next } = plan;
  if (change.blocked !== null) refuse(invalid(change.blocked, change.blocked_said));
  if (next === null) return change;
  for (const replaced of plan.replaced) noteReplaced(e, t, f, replaced);
  // A worked-out field holds nothing of its own: its values are worked out when read.
  if (next.calculated) storeValues(t.rows, f.ident, null);
  else if (plan.carried !== null) storeValues(t.rows, f.ident, plan.carried);
  const keepsCounter =
    !next.calculated &&
    f.counts != null &&
    (next.field_type.kind === 'text' || (next.field_type.kind === 'integer' && (f.counts.letters ?? '') === '' && Number(f.counts.digits ?? 0) === 0));
  const before: TableDef = { ...t.def, fields: t.def.fields.map((x) => (x === f ? { ...x } : x)) };
  const from = f.field_type;
  Object.assign(f, next);
  if (!keepsCounter) delete f.counts;
  // In the same change, so no design is left describing a type the field no longer has.
  carryTypeChange(e, t, before, t.def, f.ident, from, f.field_type);
  return change;
}
