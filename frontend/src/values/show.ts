// Showing values in a person's language, and the text an edit box starts with.
import type { FieldType, Shown, Value } from '../wire/protocol';
import { dateShape, type DateShapeSetting } from './dateShape.svelte';
import { effectiveShape, hourMinute, mediumDate, mediumDateTime, utcDay, writeInShape } from './dates';
import { formatDecimalText, formatNumber, formatWhole, pointMayGroup } from './numbers';
import { showCurrency } from './currency';
import { plainYesNo, type YesNo } from './problems';
import { regionOf, type Locales } from './locale';

export interface ShownValue {
  text: string;
  empty: boolean;
  numeric: boolean;
}

const numericKinds = new Set(['integer', 'number', 'decimal']);

function dateParts(text: string): [number, number, number] | null {
  const m = /^(\d+)-(\d+)-(\d+)$/.exec(text.trim());
  return m ? [Number(m[1]), Number(m[2]), Number(m[3])] : null;
}

function showDate(text: string, language: string, formatting: Shown | null | undefined, setting: DateShapeSetting): string {
  const p = dateParts(text);
  if (!p) return text;
  const [y, m, d] = p;
  if (formatting?.date === 'year') return String(y);
  const moment = utcDay(y, m, d);
  if (formatting?.date === 'month_year') {
    return new Intl.DateTimeFormat(language, { year: 'numeric', month: 'short', timeZone: 'UTC' }).format(moment);
  }
  if (setting === 'language') return mediumDate(language, moment);
  return writeInShape(effectiveShape(language, setting), y, m, d);
}

function showTime(text: string, language: string): string {
  const m = /^(\d{1,2}):(\d{2})(?::(\d{2}))?/.exec(text.trim());
  if (!m) return text;
  const seconds = Number(m[3] ?? 0);
  const moment = utcDay(2000, 1, 1, Number(m[1]), Number(m[2]), seconds);
  const options: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit', timeZone: 'UTC' };
  if (seconds !== 0) options.second = '2-digit';
  return new Intl.DateTimeFormat(language, options).format(moment);
}

function showTimestamp(text: string, language: string, setting: DateShapeSetting): string {
  const m = /^(\d+)-(\d+)-(\d+)[ T](\d{1,2}):(\d{2})/.exec(text.trim());
  if (!m) return text;
  const [y, mo, d, h, min] = m.slice(1).map(Number) as [number, number, number, number, number];
  const moment = utcDay(y, mo, d, h, min);
  if (setting === 'language') return mediumDateTime(language, moment);
  return `${writeInShape(effectiveShape(language, setting), y, mo, d)} ${hourMinute(language, moment)}`;
}

/**
 * A number written with its group marks, or without them where the region groups with a point and the text would
 * be a lone point before three digits ("100.000"): typed into a number field that is its decimal point, so the
 * page never shows a value that reads back as another.
 */
function unambiguous(grouped: string, language: string, ungrouped: () => string): string {
  return pointMayGroup(grouped, language) ? ungrouped() : grouped;
}

/** A value as it is shown in a field of the given type: numbers, amounts and times each in their region's locale. */
export function showValue(
  value: Value,
  locales: Locales,
  words: YesNo = plainYesNo,
  type: FieldType | null = null,
  formatting: Shown | null = null,
  setting: DateShapeSetting = dateShape.setting,
): ShownValue {
  const grouping = formatting?.separator !== false;
  const { numbers, money, times } = regionOf(locales);
  switch (value.type) {
    case 'null':
      return { text: '—', empty: true, numeric: type !== null && numericKinds.has(type.kind) };
    case 'text':
      return { text: value.value, empty: value.value.length === 0, numeric: false };
    case 'integer':
      return { text: formatWhole(value.value, numbers, grouping), empty: false, numeric: true };
    case 'number':
      return {
        text: unambiguous(formatNumber(value.value, numbers, 6, grouping), numbers, () => formatNumber(value.value, numbers, 6, false)),
        empty: false,
        numeric: true,
      };
    case 'decimal': {
      if (type?.kind === 'decimal' && type.currency) {
        return { text: showCurrency(value.value, type.currency, money), empty: false, numeric: true };
      }
      const text = value.value.trim();
      const fraction = text.includes('.') ? text.split('.')[1]! : '';
      const d = type?.kind === 'decimal' ? type.scale : fraction.length;
      const places = Math.max(Math.min(d, 2), fraction.replace(/0+$/, '').length);
      return {
        text: unambiguous(formatDecimalText(text, numbers, places, grouping), numbers, () => formatDecimalText(text, numbers, places, false)),
        empty: false,
        numeric: true,
      };
    }
    case 'boolean':
      return { text: value.value ? words.yes : words.no, empty: false, numeric: false };
    case 'date':
      return { text: showDate(value.value, times, formatting, setting), empty: false, numeric: false };
    case 'time':
      return { text: showTime(value.value, times), empty: false, numeric: false };
    case 'timestamp':
      return { text: showTimestamp(value.value, times, setting), empty: false, numeric: false };
  }
}

/** The shortest text that reads back as the same number; exponent form from 1e21 up and below 1e-6. */
function shortestNumber(n: number): string {
  return String(n);
}

/** The text an edit box starts with. */
export function editText(value: Value, words: YesNo = plainYesNo): string {
  switch (value.type) {
    case 'null':
      return '';
    case 'boolean':
      return value.value ? words.yes : words.no;
    case 'integer':
      return String(value.value);
    case 'number':
      return shortestNumber(value.value);
    case 'timestamp':
      return value.value.replace(' ', 'T');
    default:
      return value.value;
  }
}

export function inputKind(type: FieldType): 'date' | 'time' | 'datetime-local' | 'text' {
  if (type.kind === 'date') return 'date';
  if (type.kind === 'time') return 'time';
  if (type.kind === 'timestamp') return 'datetime-local';
  return 'text';
}

export function inputMode(type: FieldType): 'numeric' | 'decimal' | 'text' {
  if (type.kind === 'integer') return 'numeric';
  if (type.kind === 'number' || type.kind === 'decimal') return 'decimal';
  return 'text';
}
