// Values taken strictly into a field's type: the edges of written amounts, dates, times and
// numbers, with the key of the host's refusal for each (null where the value is taken).
import { describe, expect, it } from 'vitest';
import type { FieldType, Value } from '../../../wire/generated/commands';
import { Refusal } from './refusals';
import { checkStrictOrBlank, checkStrictValue } from './strictValue';

const money: FieldType = { kind: 'decimal', scale: 2, currency: null };
const whole: FieldType = { kind: 'decimal', scale: 0, currency: null };
const decimal = (value: string): Value => ({ type: 'decimal', value });

function refusedKey(value: Value, type: FieldType): string | null {
  try {
    checkStrictValue(value, type, 'F');
    return null;
  } catch (failure) {
    if (failure instanceof Refusal && failure.error.error === 'invalid') return failure.error.data.said?.key ?? '(no key)';
    throw failure;
  }
}

describe('a value taken strictly into a field', () => {
  const cases: [string, Value, FieldType, string | null][] = [
    ['an amount within its places', decimal('1.5'), money, null],
    ['an amount with no whole part', decimal('.5'), money, null],
    ['an amount ending in its point', decimal('12.'), money, 'value.wrongType'],
    ['an amount with two points', decimal('1.2.3'), money, 'value.wrongType'],
    ['a sign alone', decimal('-'), money, 'value.wrongType'],
    ['an amount with too many places', decimal('1.234'), money, 'value.tooPrecise'],
    ['a zero place where none is kept', decimal('12.0'), whole, 'value.tooPrecise'],
    ['an amount past 64 bits once scaled', decimal('92233720368547758.08'), money, 'value.outOfRange'],
    ['a whole number past 64 bits once scaled', { type: 'integer', value: '100000000000000000' }, money, 'value.outOfRange'],
    ['a whole number into a number beyond exact doubles', { type: 'integer', value: 2 ** 53 + 2 }, { kind: 'number' }, 'value.outOfRange'],
    ['a leap day', { type: 'date', value: '2024-02-29' }, { kind: 'date' }, null],
    ['a leap day of a common year', { type: 'date', value: '2023-02-29' }, { kind: 'date' }, 'value.wrongType'],
    ['a date with a short month', { type: 'date', value: '2024-2-29' }, { kind: 'date' }, 'value.wrongType'],
    ['a time past midnight', { type: 'time', value: '25:00' }, { kind: 'time' }, 'value.wrongType'],
    ['a time in short digits', { type: 'time', value: '7:5' }, { kind: 'time' }, null],
    ['a stamp with a T', { type: 'timestamp', value: '2024-01-01T10:00' }, { kind: 'timestamp' }, null],
    ['a stamp with no time', { type: 'timestamp', value: '2024-01-01' }, { kind: 'timestamp' }, 'value.wrongType'],
    ['a number into text', { type: 'integer', value: 5 }, { kind: 'text', max_len: null }, 'value.wrongType'],
    ['text into a whole number', { type: 'text', value: '5' }, { kind: 'integer' }, 'value.wrongType'],
    ['no value at all', { type: 'null' }, { kind: 'integer' }, null],
  ];
  for (const [what, value, type, key] of cases) it(what, () => expect(refusedKey(value, type)).toBe(key));

  it('takes blank text as no starting value of a text variable, and refuses it for a number', () => {
    expect(checkStrictOrBlank({ type: 'text', value: '  ' }, { kind: 'text', max_len: null }, 'F')).toBe(false);
    expect(() => checkStrictOrBlank({ type: 'text', value: '  ' }, { kind: 'integer' }, 'F')).toThrow(Refusal);
  });
});
