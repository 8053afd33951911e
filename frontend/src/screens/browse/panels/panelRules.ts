// What a related-record panel allows: which fields take typing, whether a new row can be offered,
// the values a new row is joined by, how a row is named in messages, and which hint a refusal gets.
import type { HostError } from '../../../engine/errors';
import type { Locales } from '../../../values/locale';
import { errorSaid } from '../../../engine/errors';
import type { FieldDef, TableDef, Value } from '../../../wire/protocol';
import type { Params } from '../../../i18n';
import type { Side } from '../../../wire/protocol';
import { showValue } from '../../../values/show';

/** The relationship's names of its fields on the near and the far side, pair by pair (empty when not known). */
export interface SideNames {
  near: readonly string[];
  far: readonly string[];
}

export interface Reason {
  key: string;
  params: Params;
}

const nothing: Value = { type: 'null' };

function worked(field: FieldDef): boolean {
  // The engine writes the summary flag on every field, false included.
  return field.calculated === true || Boolean(field.summarises);
}

/** A panel field takes typing unless it is worked out, held read-only, or one the join fills in. */
export function typeable(field: FieldDef, farJoin: string[]): boolean {
  return !worked(field) && field.read_only !== true && !farJoin.includes(field.ident);
}

/** The value of a near join field on the form's record: its id for "_id", else the column read. */
export function nearValue(ident: string, id: number, columns: string[], values: Value[]): Value | undefined {
  if (ident === '_id') return { type: 'integer', value: id };
  const at = columns.indexOf(ident);
  return at < 0 ? undefined : (values[at] ?? nothing);
}

/** The far join fields mapped to the near values at the same position, where those are known. */
export function joinFills(near: Side, far: Side, valueOf: (ident: string) => Value | undefined): Record<string, Value> {
  const out: Record<string, Value> = {};
  far.fields.forEach((ident, i) => {
    const nearIdent = near.fields[i];
    const v = nearIdent === undefined ? undefined : valueOf(nearIdent);
    if (v !== undefined && ident !== '_id') out[ident] = v;
  });
  return out;
}

function blank(v: Value | undefined): boolean {
  return v === undefined || v.type === 'null' || (v.type === 'text' && v.value.trim() === '');
}

/**
 * The join field the caller's role hides, on the far table (the first) or on the form's own (all of them), as
 * the panel tells it; null when the role shows every one. The engine refuses to read related records through
 * such a field, since the join would tell what it holds, so the panel asks for none.
 * `nearFields` are the fields the role shows of the form's table.
 */
export function hiddenJoin(
  far: TableDef,
  near: Side,
  farSide: Side,
  nearFields: FieldDef[],
  separator: string,
  names: SideNames = { near: [], far: [] },
): Reason | null {
  const table = far.display_name;
  for (const [i, ident] of farSide.fields.entries()) {
    // A field the role cannot see is named as the relationship names it.
    if (ident !== '_id' && !far.fields.some((f) => f.ident === ident)) return { key: 'panel.noNew.hidden', params: { table, field: names.far[i] ?? ident } };
  }
  const hidden = near.fields.filter((ident) => ident !== '_id' && !nearFields.some((f) => f.ident === ident));
  if (hidden.length === 0) return null;
  const field = hidden.map((ident) => names.near[near.fields.indexOf(ident)] ?? ident).join(separator);
  return { key: 'panel.noNew.nearHidden', params: { table, field } };
}

/**
 * Why the panel offers no new row, or null when it may: the first reason that applies.
 * `nearFields` are the fields the grid shows of the form's table; `valueOf` is given when there is a record.
 */
export function noNewReason(
  far: TableDef,
  near: Side,
  farSide: Side,
  nearFields: FieldDef[],
  separator: string,
  valueOf: ((ident: string) => Value | undefined) | null,
  names: SideNames = { near: [], far: [] },
): Reason | null {
  const table = far.display_name;
  if (far.rights?.create === false) return { key: 'panel.noNew.rights', params: { table } };
  if (farSide.fields.includes('_id')) return { key: 'panel.noNew.recordNumber', params: { table } };
  const hidden = hiddenJoin(far, near, farSide, nearFields, separator, names);
  if (hidden) return hidden;
  for (const ident of farSide.fields) {
    const field = far.fields.find((f) => f.ident === ident);
    if (!field) continue;
    if (worked(field)) return { key: 'panel.noNew.workedOut', params: { table, field: field.display_name } };
    if (field.read_only === true) return { key: 'panel.noNew.readOnly', params: { table, field: field.display_name } };
  }
  if (valueOf) {
    const nameOf = (ident: string) => nearFields.find((f) => f.ident === ident)?.display_name ?? names.near[near.fields.indexOf(ident)] ?? ident;
    const empty = near.fields.filter((ident) => blank(valueOf(ident)));
    if (empty.length) return { key: 'panel.noNew.emptyKey', params: { table, fields: empty.map(nameOf).join(separator) } };
  }
  return null;
}

/** The label of a row: the shown text of its first non-empty shown column, else the fallback. */
export function rowLabel(fields: FieldDef[], valueOf: (ident: string) => Value, show: (v: Value, f: FieldDef) => string, fallback: string): string {
  for (const f of fields) {
    const v = valueOf(f.ident);
    if (v.type !== 'null') return show(v, f);
  }
  return fallback;
}

const retried = new Set(['lock', 'maintenance', 'net', 'record', 'denied', 'signIn']);

/** The hint under a refused row: correct it, or just try again, by what kind of refusal it is. */
export function refusalHint(error: HostError): 'panel.refusedHint' | 'panel.retryHint' {
  if (error.kind !== 'invalid' && error.kind !== 'conflict') return 'panel.retryHint';
  const first = errorSaid(error.cause)?.key.split('.')[0];
  return first !== undefined && retried.has(first) ? 'panel.retryHint' : 'panel.refusedHint';
}

/** A value as a panel's row shows it: the lines of a text joined on one line. */
export function shownText(v: Value, f: FieldDef, locale: Locales, words: { yes: string; no: string }, separator: string): string {
  const text = showValue(v, locale, words, f.field_type, f.shown ?? null).text;
  return v.type === 'text' && text.includes('\n')
    ? text
        .split('\n')
        .filter((x) => x.trim())
        .join(separator)
    : text;
}
