// A value taken into a field's type strictly, as the host binds a find's value or a variable's
// starting value: the value's own kind has to be the field's, and an amount has to fit its places.
import type { FieldType, Value } from '../../../wire/generated/commands';
import { invalid, refuse, said, withPart } from './refusals';

const EXACT_DOUBLE = 2 ** 53;

// What a field holds as the host words it, with the key of each wording.
const HOLDS_KEYS: Record<string, string> = {
  text: 'expects.text',
  'whole numbers': 'expects.wholeNumbers',
  numbers: 'expects.numbers',
  'true or false': 'expects.trueOrFalse',
  'exact decimal amounts': 'expects.exactDecimals',
  'real calendar dates': 'expects.realDates',
  dates: 'expects.dates',
  'times of day': 'expects.timesOfDay',
  times: 'expects.times',
  timestamps: 'expects.timestamps',
  'real dates and times': 'expects.realDatesAndTimes',
};

/** A value's text as the host's messages quote it. */
function quoted(v: Value): string {
  switch (v.type) {
    case 'null':
      return 'null';
    case 'boolean':
      return v.value ? 'true' : 'false';
    default:
      return String(v.value);
  }
}

function wrongType(field: string, got: string, holds: string): never {
  refuse(
    invalid(
      `'${got}' is not valid for ${field}, which holds ${holds}`,
      withPart(said('value.wrongType', { field, got }), 'expected', holds, said(HOLDS_KEYS[holds] ?? 'expects.other')),
    ),
  );
}

function outOfRange(field: string, got: string): never {
  refuse(invalid(`'${got}' is out of range for ${field}`, said('value.outOfRange', { field, got })));
}

const leapYear = (y: number) => (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;

function isDate(text: string): boolean {
  const m = /^([+-]?\d+)-(\+?\d+)-(\+?\d+)$/.exec(text);
  if (!m || text.length !== 10 || text[4] !== '-' || text[7] !== '-') return false;
  const year = Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  const lengths = [31, leapYear(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  return month >= 1 && month <= 12 && day >= 1 && day <= lengths[month - 1]!;
}

function isTime(text: string): boolean {
  const parts = text.split(':');
  if (parts.length < 2 || parts.length > 3 || !parts.every((p) => /^\+?\d+$/.test(p))) return false;
  const [h = 0, m = 0, s = 0] = parts.map(Number);
  return h <= 23 && m <= 59 && s <= 59;
}

function checkDecimal(text: string, scale: number, field: string): void {
  const written = text.trim();
  const rest = written.replace(/^[+-]/, '');
  const [whole = '', fraction] = rest.split('.', 2);
  if (rest === '' || !/^\d*$/.test(whole) || (fraction !== undefined && !/^\d+$/.test(fraction)) || rest.split('.').length > 2) {
    wrongType(field, written, 'exact decimal amounts');
  }
  const places = fraction?.length ?? 0;
  if (places > scale) {
    refuse(
      invalid(
        `'${written}' has more than ${scale} decimal places, which ${field} cannot store exactly`,
        said('value.tooPrecise', { count: String(scale), field, got: written, scale: String(scale) }),
      ),
    );
  }
  if (BigInt(whole + (fraction ?? '') + '0'.repeat(scale - places) || '0') > 2n ** 63n - 1n) outOfRange(field, written);
}

/** Refuses a value a field of this type would not take as it stands, as the host refuses it. */
export function checkStrictValue(value: Value, type: FieldType, field: string): void {
  if (value.type === 'null') return;
  const wrong = (holds: string) => wrongType(field, quoted(value), holds);
  switch (type.kind) {
    case 'text':
    case 'memo':
      if (value.type !== 'text') return wrong('text');
      return;
    case 'integer':
      if (value.type !== 'integer') return wrong('whole numbers');
      return;
    case 'number':
      if (value.type === 'integer') {
        if (Math.abs(Number(value.value)) > EXACT_DOUBLE) outOfRange(field, String(value.value));
        return;
      }
      if (value.type !== 'number') return wrong('numbers');
      return;
    case 'decimal':
      if (value.type === 'integer') {
        if (BigInt(value.value) * 10n ** BigInt(type.scale) > 2n ** 63n - 1n || BigInt(value.value) * 10n ** BigInt(type.scale) < -(2n ** 63n)) {
          outOfRange(field, String(value.value));
        }
        return;
      }
      if (value.type !== 'decimal') return wrong('exact decimal amounts');
      checkDecimal(value.value, type.scale, field);
      return;
    case 'boolean':
      if (value.type !== 'boolean') return wrong('true or false');
      return;
    case 'date':
      if (value.type !== 'date') return wrong('dates');
      if (!isDate(value.value)) return wrong('real calendar dates');
      return;
    case 'time':
      if (value.type !== 'time') return wrong('times');
      if (!isTime(value.value)) return wrong('times of day');
      return;
    case 'timestamp': {
      if (value.type !== 'timestamp') return wrong('timestamps');
      const split = value.value.search(/[ T]/);
      if (split < 0) return wrong('timestamps');
      if (!isDate(value.value.slice(0, split)) || !isTime(value.value.slice(split + 1))) return wrong('real dates and times');
      return;
    }
  }
}

/** As the host takes a starting value: blank text in a text variable is no value at all. */
export function checkStrictOrBlank(value: Value, type: FieldType, field: string): boolean {
  if (value.type === 'text' && (type.kind === 'text' || type.kind === 'memo') && value.value.trim() === '') return false;
  checkStrictValue(value, type, field);
  return value.type !== 'null';
}
