// The values a formula works with while it runs, and how record values go in and results come out.
import type { Value } from '../wire/protocol';
import type { Kind } from './kinds';
import { realText } from './realText';

/** Text for text and date-like kinds, a double for whole numbers and numbers, a scaled bigint for amounts. */
export type RunValue = string | number | bigint | boolean | null;

/** A record as the page holds it: field ident to value, with the record id under `_id` for summaries that join on it. */
export type FormulaRecord = Readonly<Record<string, Value | undefined>>;

/** The records of a table by its ident, or null when they cannot be had. */
export type RelatedLoader = (table: string) => readonly FormulaRecord[] | null;

export interface RunContext {
  record: FormulaRecord;
  load: RelatedLoader | null;
}

export type Run = (context: RunContext) => RunValue;

const MAX_SAFE = 2 ** 53 - 1;

export function pow10(n: number): bigint {
  return 10n ** BigInt(n);
}

/** A divided by b rounded to the nearest whole number, halves away from zero. */
export function roundedDivision(a: bigint, b: bigint): bigint {
  const absA = a < 0n ? -a : a;
  const absB = b < 0n ? -b : b;
  const q = (absA * 2n + absB) / (absB * 2n);
  return a < 0n !== b < 0n ? -q : q;
}

export function rescale(v: bigint, from: number, to: number): bigint {
  return to > from ? v * pow10(to - from) : v;
}

/** An amount's scaled integer as its text with all its places: -0.05, 12.50. */
export function fixedPoint(v: bigint, scale: number): string {
  if (scale === 0) return v.toString();
  const negative = v < 0n;
  let digits = (negative ? -v : v).toString();
  if (digits.length < scale + 1) digits = '0'.repeat(scale + 1 - digits.length) + digits;
  const text = `${digits.slice(0, digits.length - scale)}.${digits.slice(digits.length - scale)}`;
  return negative ? `-${text}` : text;
}

/** An amount's text at a scale: trimmed, signed, its places padded or cut (never rounded). */
export function parseAmount(text: string, scale: number): bigint | null {
  const match = /^([+-]?)(\d*)(?:\.(\d*))?$/.exec(text.trim());
  if (match === null) return null;
  const whole = match[2] ?? '';
  const fraction = match[3] ?? '';
  if (whole === '' && fraction === '') return null;
  const places = (fraction + '0'.repeat(scale)).slice(0, scale);
  const v = BigInt((whole === '' ? '0' : whole) + places);
  return match[1] === '-' ? -v : v;
}

function wholeText(x: number): string {
  return Math.abs(x) <= MAX_SAFE ? String(Math.trunc(x)) : BigInt(Math.trunc(x)).toString();
}

/** A field's value read as the formula sees it. */
export function readValue(value: Value | undefined, kind: Kind): RunValue {
  if (value === undefined || value.type === 'null') return null;
  switch (kind.name) {
    case 'text':
    case 'date':
    case 'time':
    case 'timestamp':
      return value.type === 'text' || value.type === 'date' || value.type === 'time' || value.type === 'timestamp' ? value.value : null;
    case 'integer':
    case 'number': {
      if (value.type === 'integer' || value.type === 'number') {
        const n = Number(value.value);
        return Number.isNaN(n) ? null : n;
      }
      return null;
    }
    case 'boolean':
      return value.type === 'boolean' ? value.value : null;
    case 'money':
      if (value.type === 'decimal' || value.type === 'text') return parseAmount(value.value, kind.scale ?? 0);
      if (value.type === 'integer') return parseAmount(String(value.value), kind.scale ?? 0);
      return null;
  }
}

/** A result written as the value a record holds. */
export function writeValue(v: RunValue, kind: Kind): Value {
  if (v === null) return { type: 'null' };
  switch (kind.name) {
    case 'integer': {
      if (typeof v !== 'number' || Number.isNaN(v)) return { type: 'null' };
      if (!Number.isFinite(v)) return { type: 'null' };
      const t = Math.trunc(v);
      return Math.abs(t) <= MAX_SAFE ? { type: 'integer', value: t === 0 ? 0 : t } : { type: 'integer', value: wholeText(t) };
    }
    case 'number':
      return typeof v === 'number' ? { type: 'number', value: v } : { type: 'null' };
    case 'money':
      return typeof v === 'bigint' ? { type: 'decimal', value: fixedPoint(v, kind.scale ?? 0) } : { type: 'null' };
    case 'boolean':
      return typeof v === 'boolean' ? { type: 'boolean', value: v } : { type: 'null' };
    default:
      return typeof v === 'string' ? { type: kind.name, value: v } : { type: 'null' };
  }
}

/** The text form used by '&' and the text functions; null is the empty text. */
export function textOf(v: RunValue, kind: Kind): string {
  if (v === null) return '';
  if (typeof v === 'string') return v;
  if (typeof v === 'bigint') return fixedPoint(v, kind.scale ?? 0);
  if (typeof v === 'boolean') return v ? '1' : '0';
  if (kind.name === 'integer') return Number.isFinite(v) ? wholeText(v) : realText(v);
  if (Number.isInteger(v) && Math.abs(v) < 1e15) return String(v);
  return realText(v);
}
