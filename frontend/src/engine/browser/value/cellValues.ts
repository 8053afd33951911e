// Cell values in the in-browser engine: storing a sent value in a field's type, comparing two values
// for sorting, and the plain text of a value for exports and finds.
import type { FieldDef, FieldType, Said, Value } from '../../../wire/generated/commands';
import { invalid, refuse, said, withPart } from './refusals';
import { isWhiteSpace } from '../../../formula/tokenize';

export const NULL: Value = { type: 'null' };

function holdsWording(type: FieldType): string {
  switch (type.kind) {
    case 'text':
      if (type.max_len === null || type.max_len === undefined) return 'text';
      return type.max_len === 1 ? 'text, up to 1 character' : `text, up to ${type.max_len} characters`;
    case 'memo':
      return 'long text';
    case 'integer':
      return 'whole numbers';
    case 'number':
      return 'numbers';
    case 'decimal':
      return type.scale === 1 ? 'exact amounts to 1 decimal place' : `exact amounts to ${type.scale} decimal places`;
    case 'boolean':
      return 'yes or no';
    case 'date':
      return 'a date';
    case 'time':
      return 'a time';
    case 'timestamp':
      return 'a date and time';
  }
}

export function holdsSaid(type: FieldType): Said {
  switch (type.kind) {
    case 'text':
      if (type.max_len === null || type.max_len === undefined) return said('holds.text');
      return said('holds.textUpTo', { count: String(type.max_len), n: String(type.max_len) });
    case 'decimal':
      return said('holds.decimal', { count: String(type.scale), scale: String(type.scale) });
    default:
      return said(`holds.${type.kind}`);
  }
}

/** The refusal of a value the field's type cannot hold. */
export function cannotHold(field: FieldDef): never {
  const holds = holdsWording(field.field_type);
  refuse(
    invalid(
      `'${field.display_name}' cannot hold that: it holds ${holds}.`,
      withPart(said('rule.cannotHold', { field: field.display_name }), 'holds', holds, holdsSaid(field.field_type)),
    ),
  );
}

const wholeText = /^[+-]?\d+$/;
const decimalText = /^[+-]?(\d+\.?\d*|\.\d+)$/;
const dateText = /^\d{4}-\d{2}-\d{2}$/;
const timeText = /^\d{2}:\d{2}(:\d{2})?$/;
const stampText = /^\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}(:\d{2})?$/;

/** A decimal text written with exactly `scale` places, or null when it has more. */
function scaled(text: string, scale: number): string | null {
  let t = text.trim();
  let sign = '';
  if (t.startsWith('+')) t = t.slice(1);
  if (t.startsWith('-')) {
    sign = '-';
    t = t.slice(1);
  }
  const [whole = '', part = ''] = t.split('.');
  const trimmed = part.replace(/0+$/, '');
  if (trimmed.length > scale) return null;
  const digits = (whole.replace(/^0+(?=\d)/, '') || '0') + (scale > 0 ? '.' + part.padEnd(scale, '0').slice(0, scale) : '');
  return /^0(\.0*)?$/.test(digits) ? digits : sign + digits;
}

/** A sent value as the field stores it: blank text is no value; a value of another kind is refused. */
export function storedValue(value: Value, field: FieldDef): Value {
  if (value.type === 'null') return NULL;
  if (value.type === 'text' && value.value.trim() === '' && field.field_type.kind !== 'text' && field.field_type.kind !== 'memo') return NULL;
  const type = field.field_type;
  const asText = value.type === 'text' ? value.value.trim() : null;
  switch (type.kind) {
    case 'text':
    case 'memo': {
      if (value.type !== 'text') cannotHold(field);
      // Text of white space alone is no value, as the host keeps it.
      if ([...value.value].every(isWhiteSpace)) return NULL;
      if (type.kind === 'text' && type.max_len !== null && type.max_len !== undefined && [...value.value].length > type.max_len) cannotHold(field);
      return value;
    }
    case 'integer': {
      if (value.type === 'integer') return value;
      if (value.type === 'number' && Number.isInteger(value.value)) return { type: 'integer', value: value.value };
      if (asText !== null && wholeText.test(asText)) return { type: 'integer', value: Number(asText) };
      return cannotHold(field);
    }
    case 'number': {
      if (value.type === 'number') return value;
      if (value.type === 'integer') return { type: 'number', value: Number(value.value) };
      if (asText !== null && decimalText.test(asText)) return { type: 'number', value: Number(asText) };
      return cannotHold(field);
    }
    case 'decimal': {
      const text = value.type === 'decimal' ? value.value : value.type === 'integer' || value.type === 'number' ? String(value.value) : asText;
      if (text === null || !decimalText.test(text.trim())) return cannotHold(field);
      const out = scaled(text, type.scale);
      return out === null ? cannotHold(field) : { type: 'decimal', value: out };
    }
    case 'boolean':
      if (value.type === 'boolean') return value;
      if (value.type === 'integer' && (value.value === 0 || value.value === 1)) return { type: 'boolean', value: value.value === 1 };
      return cannotHold(field);
    case 'date':
      if ((value.type === 'date' || value.type === 'text') && dateText.test(value.value.trim())) return { type: 'date', value: value.value.trim() };
      return cannotHold(field);
    case 'time':
      if ((value.type === 'time' || value.type === 'text') && timeText.test(value.value.trim())) return { type: 'time', value: value.value.trim() };
      return cannotHold(field);
    case 'timestamp':
      if ((value.type === 'timestamp' || value.type === 'text') && stampText.test(value.value.trim()))
        return { type: 'timestamp', value: value.value.trim().replace('T', ' ') };
      return cannotHold(field);
  }
}

export const collator = new Intl.Collator('und', { sensitivity: 'variant', numeric: false });

function numberOf(v: Value): number | null {
  switch (v.type) {
    case 'integer':
    case 'number':
      return Number(v.value);
    case 'decimal':
      return Number(v.value);
    case 'boolean':
      return v.value ? 1 : 0;
    default:
      return null;
  }
}

/** Orders two values as the engine's sort does: no value first, numbers by size, text by collation. */
export function compareValues(a: Value, b: Value): number {
  if (a.type === 'null' || b.type === 'null') return a.type === 'null' ? (b.type === 'null' ? 0 : -1) : 1;
  const x = numberOf(a);
  const y = numberOf(b);
  if (x !== null && y !== null) return x < y ? -1 : x > y ? 1 : 0;
  return collator.compare(valueText(a), valueText(b));
}

/** The plain text of a value: what an export writes and what text tests look at. */
export function valueText(v: Value): string {
  switch (v.type) {
    case 'null':
      return '';
    case 'boolean':
      return v.value ? 'true' : 'false';
    default:
      return String(v.value);
  }
}

export function sameValue(a: Value, b: Value): boolean {
  if (a.type === 'null' || b.type === 'null') return a.type === b.type;
  if (a.type === 'text' && b.type === 'text') return a.value.toLowerCase() === b.value.toLowerCase();
  return compareValues(a, b) === 0;
}

/** The key uniqueness compares: text exactly as stored (the file's columns compare bytes), numbers by value. */
export function uniqueKey(v: Value): string {
  if (v.type === 'text') return 't:' + v.value;
  const n = numberOf(v);
  return n !== null ? 'n:' + n : v.type + ':' + valueText(v);
}
