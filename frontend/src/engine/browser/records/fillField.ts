// Filling a field over found records as the host fills it: the field has to be one the person may
// type into, the formula (or a plain amount) has to work out to what the field holds, and then each
// record is worked out in turn, in the order of its id, and the first that would not take its value
// (or that a colleague is editing) stops the fill, naming that record.
import type { FieldDef, RowEdit, Said, TableDef, Value } from '../../../wire/generated/commands';
import type { CompiledFormula, Kind, ScopeInput } from '../../../formula';
import { fieldTypeOfKind } from '../../../formula/kinds';
import type { EngineCore } from '../ground/engineCore';
import { holdsSaid, NULL, storedValue, uniqueKey } from '../value/cellValues';
import { compiledFor } from '../schema/formulaFailure';
import { invalid, noSuchField, Refusal, refuse, said, withPart } from '../value/refusals';
import { checkRecord } from './rowChecks';
import { checkChangeInRuleSight, rulesOverHidden } from './rulesInSight';
import { lockKey, type StoredRow, type TableState } from '../ground/state';
import { checkStrictValue } from '../value/strictValue';
import { typePlural } from '../schema/typeWords';
import { checkChoiceValue, listChecksFor } from '../schema/tableLists';

/** A fill's value: one amount for every record, or a formula worked out on each. */
export type FillSource = { literal: Value } | { formula: CompiledFormula };

/** The field to fill, once the person may type into it (the right to change records is checked first). */
export function fillTarget(e: EngineCore, t: TableState, ident: string): { visible: TableDef; field: FieldDef } {
  const visible = e.visibleDef(t);
  const field = visible.fields.find((f) => f.ident === ident) ?? refuse(noSuchField(ident, visible.display_name));
  if (field.calculated || field.summarises) {
    refuse(
      invalid(
        `'${field.display_name}' is worked out from other fields, so it cannot be typed into. Change the fields it reads instead.`,
        said('data.formulaField', { field: field.display_name }),
      ),
    );
  }
  if (e.readOnlyFields(t.def.ident).has(field.ident)) {
    refuse(
      invalid(
        `'${field.display_name}' can be read here but not changed — your role holds it read-only`,
        said('sight.readOnlyField', { field: field.display_name }),
      ),
    );
  }
  checkChangeInRuleSight(rulesOverHidden(t.def, e.hiddenFields(t.def.ident)), visible, { [field.ident]: NULL });
  return { visible, field };
}

/** A plain written amount: a sign, digits and at most one point, not too long to be one. */
function plainNumber(text: string): boolean {
  const t = text.trim().replace(/^[+-]/, '');
  if (t === '' || t === '.' || !/^\d*\.?\d*$/.test(t)) return false;
  const point = t.indexOf('.');
  return point < 0 || t.length - point - 1 < 256;
}

/** "+.5" and "5." in the form amounts are written in. */
function plainDecimalText(text: string): string {
  const sign = text.startsWith('-') ? '-' : '';
  let digits = text.replace(/^[+-]/, '');
  if (digits.startsWith('.')) digits = '0' + digits;
  if (digits.endsWith('.')) digits = digits.slice(0, -1);
  return sign + digits;
}

function resultSuits(field: FieldDef, kind: Kind): boolean {
  const type = field.field_type;
  switch (type.kind) {
    case 'text':
    case 'memo':
      return kind.name === 'text';
    case 'number':
      return kind.name === 'integer' || kind.name === 'number';
    case 'decimal':
      return kind.name === 'integer' || (kind.name === 'money' && (kind.scale ?? 0) <= type.scale);
    default:
      return kind.name === type.kind;
  }
}

function formulaBroken(field: FieldDef, formula: string, why: string, whySaid: Said | null): never {
  const text = formula.trim();
  refuse(
    invalid(
      `'${field.display_name}' cannot be set to ${text} any more — ${why}`,
      withPart(said('fill.formulaBroken', { field: field.display_name, formula: text }), 'why', why, whySaid),
    ),
  );
}

/** What a fill's formula reads: the fields the person sees, and the related tables they may read whole. */
function fillScope(e: EngineCore, t: TableState, visible: TableDef): ScopeInput {
  const reachable = e.scopeOf(t).reachable ?? [];
  if (!e.asUser) return { table: visible, reachable };
  // The record's own id is in sight of anyone who reads the table; no role hides it.
  const seen = (def: TableDef, idents: readonly string[]) => idents.every((f) => f === '_id' || def.fields.some((x) => x.ident === f));
  return {
    table: visible,
    reachable: reachable.flatMap((reach) => {
      const farTable = e.state.tables.get(reach.far.ident);
      if (!e.rights(reach.far.ident).read || !farTable || e.narrows(farTable)) return [];
      const hidden = e.hiddenFields(reach.far.ident);
      const far = { ...reach.far, fields: reach.far.fields.filter((f) => !hidden.has(f.ident)) };
      return seen(visible, reach.near) && seen(far, reach.far_fields) ? [{ ...reach, far }] : [];
    }),
  };
}

/** The value a fill puts in, or the host's refusal of the formula before any record is read. */
export function fillSource(e: EngineCore, t: TableState, visible: TableDef, field: FieldDef, formula: string): FillSource {
  if (field.field_type.kind === 'decimal' && plainNumber(formula)) {
    const amount: Value = { type: 'decimal', value: plainDecimalText(formula.trim()) };
    checkStrictValue(amount, field.field_type, field.display_name);
    return { literal: storedValue(amount, field) };
  }
  const c = compiledFor(formula, fillScope(e, t, visible));
  if (!c.ok) formulaBroken(field, formula, c.text, c.said);
  if (!resultSuits(field, c.formula.kind)) {
    const result = fieldTypeOfKind(c.formula.kind);
    const kind = typePlural(result);
    const holds = typePlural(field.field_type);
    const why = `it works out to ${kind}, and the field holds ${holds}`;
    formulaBroken(
      field,
      formula,
      why,
      withPart(withPart(said('fill.worksOutAs'), 'kind', kind, holdsSaid(result)), 'holds', holds, holdsSaid(field.field_type)),
    );
  }
  return { formula: c.formula };
}

export function checkFoundCount(found: number, expected: number): void {
  if (found === expected) return;
  refuse(
    invalid(
      `the records found changed while you were being asked — there are now ${found}, not ${expected} — so nothing was set`,
      said('fill.countChanged', { count: String(found), expected: String(expected) }),
    ),
  );
}

/** The first text a record holds in a text field the person sees, to name it by. */
function recordName(visible: TableDef, row: StoredRow): string | null {
  for (const f of visible.fields) {
    if (f.calculated || (f.field_type.kind !== 'text' && f.field_type.kind !== 'memo')) continue;
    const v = row.values[f.ident];
    if (v?.type === 'text' && v.value.trim() !== '') return v.value.trim();
  }
  return null;
}

function heldRefusal(visible: TableDef, row: StoredRow, holder: string): never {
  const name = recordName(visible, row);
  if (name === null) {
    refuse(
      invalid(
        `${holder} is editing record ${row.id}, so nothing was set — try again when they have finished`,
        said('fill.heldNumbered', { holder, id: String(row.id) }),
      ),
    );
  }
  refuse(
    invalid(
      `${holder} is editing the record '${name}', so nothing was set — try again when they have finished`,
      said('fill.heldNamed', { holder, record: name }),
    ),
  );
}

/** A record's refusal of its value, said as the fill's own: nothing was set, and this record is why. */
function refusedOn(visible: TableDef, field: FieldDef, row: StoredRow, failure: unknown): never {
  if (!(failure instanceof Refusal)) throw failure;
  const error = failure.error;
  const reasonSaid = 'said' in error.data ? error.data.said : null;
  if (!reasonSaid) throw failure;
  const reason = 'message' in error.data ? error.data.message : 'what' in error.data ? error.data.what : '';
  const name = recordName(visible, row);
  if (name === null) {
    refuse(
      invalid(
        `'${field.display_name}' was set on no record: record ${row.id} would not take it — ${reason}`,
        withPart(said('fill.refusedNumbered', { field: field.display_name, id: String(row.id) }), 'reason', reason, reasonSaid),
      ),
    );
  }
  refuse(
    invalid(
      `'${field.display_name}' was set on no record: the record '${name}' would not take it — ${reason}`,
      withPart(said('fill.refusedNamed', { field: field.display_name, record: name }), 'reason', reason, reasonSaid),
    ),
  );
}

const sameStored = (a: Value, b: Value) => (a.type === 'null' || b.type === 'null' ? a.type === b.type : uniqueKey(a) === uniqueKey(b));

/**
 * The edits of a fill, record by record as the host writes them: each value worked out and checked
 * against the records as the fill has left them so far; a record that keeps its value is left alone.
 */
export function fillEdits(e: EngineCore, t: TableState, visible: TableDef, field: FieldDef, source: FillSource, found: readonly StoredRow[]): RowEdit[] {
  const list = listChecksFor(e, visible, new Set([field.ident]))[0];
  const heldBack = rulesOverHidden(t.def, e.hiddenFields(t.def.ident));
  const working = new Map(t.rows.map((r) => [r.id, { ...r, values: { ...r.values } }]));
  const edits: RowEdit[] = [];
  for (const row of [...found].sort((a, b) => a.id - b.id)) {
    const now = working.get(row.id)!;
    const current = now.values[field.ident] ?? NULL;
    let value: Value;
    try {
      value =
        'literal' in source
          ? source.literal
          : storedValue(
              source.formula.run(e.recordOf(t, now), (ident) => e.formulaRows(ident)),
              field,
            );
      if (list) value = checkChoiceValue(list, value, current);
    } catch (failure) {
      refusedOn(visible, field, row, failure);
    }
    if (sameStored(value, current)) continue;
    const holder = e.state.foreignLocks.get(lockKey(t.def.ident, row.id));
    if (holder !== undefined) heldRefusal(visible, row, holder);
    const next = { ...now.values, [field.ident]: value };
    if (value.type === 'null') delete next[field.ident];
    try {
      checkRecord(t.def, e.recordOf(t, { ...now, values: next }), row.id, [...working.values()], heldBack, e.hiddenFields(t.def.ident));
    } catch (failure) {
      refusedOn(visible, field, row, failure);
    }
    now.values = next;
    edits.push({ edit: 'update', id: row.id, version: row.version, values: { [field.ident]: value } });
  }
  return edits;
}
