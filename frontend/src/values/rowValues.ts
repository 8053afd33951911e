// Comparing cell values the way a person means them, telling which record ids the page can edit, and which
// version a typed value goes onto.
import type { Row, Value, Whole } from '../wire/protocol';

/** A decimal text in one form: no leading zeros, no trailing fraction zeros, no sign on zero. */
export function normalDecimal(text: string): string {
  let t = text.trim();
  let sign = '';
  if (t.startsWith('-') || t.startsWith('+')) {
    sign = t[0] === '-' ? '-' : '';
    t = t.slice(1);
  }
  let [whole = '', fraction = ''] = t.split('.');
  whole = whole.replace(/^0+/, '');
  fraction = fraction.replace(/0+$/, '');
  if (whole === '') whole = '0';
  const body = fraction === '' ? whole : `${whole}.${fraction}`;
  return body === '0' ? body : sign + body;
}

/** True when two values are the same value: same type, and equal payloads (decimals compared normalised). */
export function sameValue(a: Value, b: Value): boolean {
  if (a.type !== b.type) return false;
  if (a.type === 'null') return true;
  if (a.type === 'decimal' && b.type === 'decimal') return normalDecimal(a.value) === normalDecimal(b.value);
  return a.value === (b as { value: unknown }).value;
}

/** The record id as a number when it is one the page can name exactly; null when it is not. */
export function safeId(id: Whole | unknown): number | null {
  return typeof id === 'number' && Number.isSafeInteger(id) ? id : null;
}

/** The version as a number when exact; null otherwise. */
export function safeVersion(version: Whole | unknown): number | null {
  return safeId(version);
}

/** True when the row can be edited without risking the wrong record or version. */
export function editableRow(row: Row): boolean {
  return safeId(row.id) !== null && safeVersion(row.version) !== null;
}

/** A key for a row in lists drawn by the page, exact whatever the id's size. */
export function rowKey(row: Row): string {
  return String(row.id);
}

/** A field of a stored record as an editor took it up: the record's version then, and the field's value then. */
export interface TypedFrom {
  version: number;
  value: Value;
}

/**
 * The version a value typed into a field is saved against, given the record's version and the field's value read
 * now: the version typing took the field up at when the field has changed since (somebody else saved it), so that
 * the save is refused as stale and the person is shown both answers rather than writing over theirs unseen; the
 * version read now when the field is as it was, so that changes to different fields of one record both stand.
 */
export function typedOnVersion(from: TypedFrom, version: number, value: Value): number {
  return sameValue(from.value, value) ? version : from.version;
}
