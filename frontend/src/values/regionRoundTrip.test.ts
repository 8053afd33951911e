// What the page shows of a value in each region it is measured in can be typed or pasted back and stores the same
// value; the forms people of the region write are read; forms of another region are refused, and the refusal's
// example is written in the region's own marks and clock, so that it reads.
import { afterEach, describe, expect, it } from 'vitest';
import type { FieldType, Value } from '../wire/protocol';
import { localCurrency } from './currency';
import { dateShapes, setDateShape } from './dateShape.svelte';
import { problemWords } from './problemWords';
import type { ProblemCode } from './problems';
import { readTyped } from './read';
import { sameValue } from './rowValues';
import { editText, showValue } from './show';

const regions = ['de-DE', 'el-GR', 'en-US', 'es-ES', 'fr-FR', 'it-IT', 'ja-JP', 'pl-PL', 'pt-BR', 'de-CH', 'fr-CH', 'en-IN'];
const words = { yes: 'Yes', no: 'No' };

const integer: FieldType = { kind: 'integer' };
const number: FieldType = { kind: 'number' };
const amount: FieldType = { kind: 'decimal', scale: 2, currency: null };
const date: FieldType = { kind: 'date' };
const time: FieldType = { kind: 'time' };
const timestamp: FieldType = { kind: 'timestamp' };

const whole = (value: number | string): Value => ({ type: 'integer', value });
const num = (value: number): Value => ({ type: 'number', value });
const dec = (value: string): Value => ({ type: 'decimal', value });
const day = (value: string): Value => ({ type: 'date', value });
const clock = (value: string): Value => ({ type: 'time', value });
const stamp = (value: string): Value => ({ type: 'timestamp', value });

/** The region's own currency, kept to its places, in a field of as many places. */
function currencyOf(region: string): FieldType {
  const currency = localCurrency(region);
  return { kind: 'decimal', scale: currency.places, currency };
}

// Values chosen to show every mark: thousands, lakhs, a sign, leading zeros, both halves of the day and midnight.
const kinds: [kind: string, type: (region: string) => FieldType, values: (places: number) => Value[]][] = [
  ['integer', () => integer, () => [whole(0), whole(-1234567), whole(100000), whole('9007199254740993')]],
  ['number', () => number, () => [num(3.5), num(-1234567.891), num(0.125), num(100000)]],
  ['decimal', () => amount, () => [dec('1234567.89'), dec('-100000.50'), dec('0.05'), dec('12.5')]],
  ['amount', currencyOf, (places) => (places === 0 ? [dec('1234567'), dec('-100000')] : [dec('1234567.89'), dec('-100000.50'), dec('0.05')])],
  ['date', () => date, () => [day('2024-02-29'), day('2026-12-01'), day('1999-07-04')]],
  ['time', () => time, () => [clock('14:30:00'), clock('00:05:00'), clock('12:00:00'), clock('09:15:30')]],
  ['date-time', () => timestamp, () => [stamp('2024-02-29 14:30:00'), stamp('2026-01-01 00:05:00'), stamp('2026-06-15 12:45:00')]],
];

afterEach(() => setDateShape('language'));

describe('what the page shows, it reads back', () => {
  const rows = regions.flatMap((region) =>
    kinds.map(([kind, typeOf, values]) => {
      const type = typeOf(region);
      return [region, kind, type, values(type.kind === 'decimal' && type.currency ? type.currency.places : 2)] as const;
    }),
  );
  it.each(rows)('%s: %s', (region, _kind, type, values) => {
    const settings = type.kind === 'date' || type.kind === 'timestamp' ? dateShapes : (['language'] as const);
    for (const setting of settings) {
      setDateShape(setting);
      for (const value of values) {
        for (const shown of [showValue(value, region, words, type).text, editText(value, words)]) {
          const read = readTyped(shown, type, region, words);
          expect('value' in read && sameValue(read.value, value), `${setting}: ${JSON.stringify(shown)} → ${JSON.stringify(read)}`).toBe(true);
        }
      }
    }
  });
});

// A text typed in a region, and the value it is, or the problem it is refused with.
type Typed = [text: string, type: FieldType, expected: Value | ProblemCode];

const typedIn: Record<string, Typed[]> = {
  'en-IN': [
    ['1,00,000', integer, whole(100000)],
    ['-1,00,000.50', amount, dec('-100000.50')],
    ['12,34,567.89', amount, dec('1234567.89')],
    ['1,234,567.89', amount, dec('1234567.89')],
    ['1,00,00', integer, 'notWhole'],
    ['2:30 PM', time, clock('14:30:00')],
    ['2:30 pm', time, clock('14:30:00')],
    ['2:30:00 p.m.', time, clock('14:30:00')],
    ['12:05 am', time, clock('00:05:00')],
    ['13:30 pm', time, 'notTime'],
    ['29.2.2024', date, day('2024-02-29')],
    ['2024/2/29', date, day('2024-02-29')],
    ['29/02/2024 2:30 pm', timestamp, stamp('2024-02-29 14:30:00')],
  ],
  'en-US': [
    ['2:30 PM', time, clock('14:30:00')],
    ['2:30:00 PM', time, clock('14:30:00')],
    ['12:00 PM', time, clock('12:00:00')],
    ['12:00 AM', time, clock('00:00:00')],
    ['2:30 XM', time, 'notTime'],
    ['14h30', time, 'notTime'],
    ['2/29/2024 2:30 PM', timestamp, stamp('2024-02-29 14:30:00')],
    ['29.2.2024', date, day('2024-02-29')],
    ['2024/2/29', date, day('2024-02-29')],
    ['29/2/2024', date, 'notDate'],
    ['February 29, 2024', date, day('2024-02-29')],
    ['1,00,000', integer, 'notWhole'],
    ['1.234,50', amount, 'notDecimal'],
  ],
  'el-GR': [
    ['2:30 μ.μ.', time, clock('14:30:00')],
    ['02:30 π.μ.', time, clock('02:30:00')],
    ['2:30 ΜΜ', time, clock('14:30:00')],
    ['2:30 PM', time, clock('14:30:00')],
    ['29.2.2024', date, day('2024-02-29')],
    ['2024/2/29', date, day('2024-02-29')],
    ['29 Φεβ 2024', date, day('2024-02-29')],
    ['1.234,50', amount, dec('1234.50')],
    ['1,234.50', amount, 'notDecimal'],
  ],
  'de-CH': [
    ["1'234.50", amount, dec('1234.50')],
    ['1’234.50', amount, dec('1234.50')],
    ["1'234'567", integer, whole(1234567)],
    ['1’234’567', integer, whole(1234567)],
    ["CHF 1'234.50", currencyOf('de-CH'), dec('1234.50')],
    ['CHF 1’234.50', currencyOf('de-CH'), dec('1234.50')],
    ['12,50', amount, 'notDecimal'],
    ['12,5', number, 'notNumber'],
  ],
  'fr-CH': [
    ['1 234,50', amount, dec('1234.50')],
    ['1\u202f234,50', amount, dec('1234.50')],
    ['29.2.2024', date, day('2024-02-29')],
    ['29 févr. 2024', date, day('2024-02-29')],
  ],
  'de-DE': [
    ['29. Feb. 2024', date, day('2024-02-29')],
    ['29.2.2024 14:30', timestamp, stamp('2024-02-29 14:30:00')],
    ['2024/2/29', date, day('2024-02-29')],
    ['12.50', amount, dec('12.50')],
    ['1,234.50', amount, 'notDecimal'],
    ['2:30 Uhr', time, 'notTime'],
  ],
  'ja-JP': [
    ['2024/2/29', date, day('2024-02-29')],
    ['2024年2月29日', date, day('2024-02-29')],
    ['2024年2月29日 14:30', timestamp, stamp('2024-02-29 14:30:00')],
    ['午後2:30', time, clock('14:30:00')],
    ['29.2.2024', date, day('2024-02-29')],
  ],
  'pt-BR': [
    ['29 de fev. de 2024', date, day('2024-02-29')],
    ['29.2.2024', date, day('2024-02-29')],
    ['29 de xyz de 2024', date, 'notDate'],
  ],
};

describe('forms typed in a region', () => {
  const rows = Object.entries(typedIn).flatMap(([region, cases]) => cases.map(([text, type, expected]) => [region, text, type.kind, type, expected] as const));
  it.each(rows)('%s: %j typed in a field of kind %s', (region, text, _kind, type, expected) => {
    const read = readTyped(text, type, region, words);
    if (typeof expected === 'string') {
      expect(read).toEqual({ problem: expected });
      // The example the refusal gives is the region's own, and it reads there.
      const example = problemWords(expected, text, type, region).params.example;
      if (typeof example === 'string' && expected !== 'notDate') expect(readTyped(example, type, region, words)).toHaveProperty('value');
    } else {
      expect('value' in read && sameValue(read.value, expected), JSON.stringify(read)).toBe(true);
    }
  });

  it.each([
    ['de-DE', 'notDecimal', amount, '12,50'],
    ['de-CH', 'notDecimal', amount, '12.50'],
    ['de-CH', 'notNumber', number, '3.5'],
    ['fr-CH', 'notNumber', number, '3,5'],
    ['en-US', 'notTime', time, '02:30 PM'],
    ['de-DE', 'notTime', time, '14:30'],
  ] as [string, ProblemCode, FieldType, string][])('%s: a %s refusal in a %o field gives %j as its example', (region, code, type, example) => {
    expect(problemWords(code, 'x', type, region).params.example).toBe(example);
  });
});
