// The value rules the page follows so its results match what the engine works out in SQLite.
import { describe, expect, it } from 'vitest';
import { dayOfText, shiftDate } from './dateText';
import { realText, roundReal } from './realText';
import { fixedPoint, parseAmount, roundedDivision, writeValue } from './runValue';
import { substr } from './textRules';

describe('real numbers as text', () => {
  it.each([
    [0.1 + 0.2, '0.30000000000000004'],
    [0.1, '0.1'],
    [123, '123.0'],
    [0.0001, '0.0001'],
    [0.00001, '1.0e-05'],
    [1.5e20, '1.5e+20'],
    [-1.5e20, '-1.5e+20'],
    [1e15, '1000000000000000.0'],
    [1 / 3, '0.33333333333333331'],
    [0.3, '0.3'],
    [-2.5, '-2.5'],
    [5e-324, '4.9406564584124654e-324'],
    [0, '0.0'],
    [Number.NaN, ''],
    [Infinity, 'Inf'],
    [-Infinity, '-Inf'],
  ])('%s shows as %s', (x, text) => {
    expect(realText(x)).toBe(text);
  });
});

describe('rounding real numbers', () => {
  it.each([
    [2.5, 0, 3],
    [-2.5, 0, -3],
    [1.005, 2, 1],
    [0.005, 2, 0.01],
    [0.004, 2, 0],
    [0.0001, 2, 0],
    [-1.25, 1, -1.3],
    [123.456, 2, 123.46],
    [9.995, 2, 9.99],
    [99.95, 1, 100],
    [0, 3, 0],
    [2 ** 53, 2, 2 ** 53],
  ])('round(%s, %s) is %s', (x, places, out) => {
    expect(roundReal(x, places)).toBe(out);
  });
});

describe('parts of a text', () => {
  it.each([
    ['abcdef', 0, 2, 'a'],
    ['abcdef', -2, 5, 'ef'],
    ['abcdef', 2, 3, 'bcd'],
    ['abcdef', 3, -2, 'ab'],
    ['abcdef', -10, 12, 'abcdef'],
    ['abcdef', -10, 5, 'a'],
    ['a😀b', 2, 1, '😀'],
  ])('substr(%s, %s, %s) is %s', (text, start, length, out) => {
    expect(substr(text, start, length)).toBe(out);
  });
});

describe('reading dates', () => {
  it.each([
    ['2024-02-30', { year: 2024, month: 3, day: 1 }],
    ['2024-01-31T23:30-02:00', { year: 2024, month: 2, day: 1 }],
    ['2024-01-31 23:30:15.5Z', { year: 2024, month: 1, day: 31 }],
    ['12:00', { year: 2000, month: 1, day: 1 }],
    ['2460000.5', { year: 2023, month: 2, day: 25 }],
    ['-5', { year: 2000, month: 1, day: 1 }],
    ['0044-03-15', { year: 44, month: 3, day: 15 }],
  ])('%s names %o', (text, day) => {
    expect(dayOfText(text)).toEqual(day);
  });

  it.each(['31/01/2024', '2024-13-01', '2024-01-32', '2024-01-01 25:00', '2024-01-01 10:60', 'soon', ''])('%s names no day', (text) => {
    expect(dayOfText(text)).toBeNull();
  });

  it('moves a date by whole days inside the years 0 to 9999 only', () => {
    expect(shiftDate('2024-02-28', 1)).toBe('2024-02-29');
    expect(shiftDate('2024-03-01', -1)).toBe('2024-02-29');
    expect(shiftDate('0001-01-01', 365)).toBe('0002-01-01');
    expect(shiftDate('9999-12-31', 1)).toBeNull();
    expect(shiftDate('2024-02-28 10:00', 1)).toBeNull();
  });
});

describe('amounts', () => {
  it('divides rounding halves away from zero for every sign', () => {
    expect([roundedDivision(5n, 2n), roundedDivision(-5n, 2n), roundedDivision(5n, -2n), roundedDivision(3n, -4n)]).toEqual([3n, -3n, -3n, -1n]);
  });

  it('reads amount texts at a scale, cutting extra places without rounding', () => {
    expect(parseAmount(' 12.349 ', 2)).toBe(1234n);
    expect(parseAmount('+3', 2)).toBe(300n);
    expect(parseAmount('-.5', 2)).toBe(-50n);
    expect(parseAmount('12a', 2)).toBeNull();
    expect(parseAmount('', 2)).toBeNull();
  });

  it('writes the fixed-point text with every place', () => {
    expect(fixedPoint(-5n, 2)).toBe('-0.05');
    expect(fixedPoint(1250n, 2)).toBe('12.50');
    expect(fixedPoint(7n, 0)).toBe('7');
  });
});

describe('results as record values', () => {
  it('writes whole numbers beyond 2^53 - 1 as text and truncates toward zero', () => {
    expect(writeValue(2 ** 53, { name: 'integer' })).toEqual({ type: 'integer', value: '9007199254740992' });
    expect(writeValue(2 ** 53 - 1, { name: 'integer' })).toEqual({ type: 'integer', value: 2 ** 53 - 1 });
    expect(writeValue(-2.7, { name: 'integer' })).toEqual({ type: 'integer', value: -2 });
    expect(writeValue(Number.NaN, { name: 'integer' })).toEqual({ type: 'null' });
    expect(writeValue(1234n, { name: 'money', scale: 2 })).toEqual({ type: 'decimal', value: '12.34' });
  });
});
