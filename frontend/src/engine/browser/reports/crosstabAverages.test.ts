// The exact arithmetic of a crosstab's averages per column and its size limits, on the edges where
// rounding, blank columns and the limits' order decide the answer.
import { describe, expect, it } from 'vitest';
import type { Value } from '../../../wire/generated/commands';
import { averageOverColumns, fractionToDecimal } from './crosstabAverages';
import { columnsRefusal, groupedNumber, rowsRefusal, type CrosstabSize } from './crosstabLimits';

const int = (value: number): Value => ({ type: 'integer', value });
const dec = (value: string): Value => ({ type: 'decimal', value });

describe('fractionToDecimal', () => {
  it.each([
    [2n, 3n, 2, '0.67'],
    [-2n, 3n, 2, '-0.67'],
    [1n, 200n, 2, '0.01'],
    [-1n, 300n, 2, '0.00'],
    [5n, 1n, 0, '5'],
    [-1n, 2n, 0, '-1'],
  ])('%i / %i to %i places is %s', (n, d, scale, text) => {
    expect(fractionToDecimal(n, d, scale)).toEqual(dec(text));
  });

  it('gives none past the host\u2019s 128 bits', () => {
    expect(fractionToDecimal(1n << 120n, 1n, 3)).toBeNull();
  });
});

describe('averageOverColumns', () => {
  it.each<[string, Value[], number, boolean, number, Value]>([
    ['sums 10, none and 20 over three columns', [int(10), { type: 'null' }, int(20)], 3, false, 2, dec('10.00')],
    ['counts 1, 2 and 2', [int(1), int(2), int(2)], 3, false, 2, dec('1.67')],
    ['amounts kept at their scale', [dec('2.50'), dec('3.00')], 2, false, 2, dec('2.75')],
    [
      'numbers in floating point',
      [
        { type: 'number', value: 1 },
        { type: 'number', value: 2 },
      ],
      4,
      true,
      0,
      { type: 'number', value: 0.75 },
    ],
    ['a number among whole numbers, in floating point', [int(1), { type: 'number', value: 0.5 }], 2, false, 2, { type: 'number', value: 0.75 }],
    ['no columns', [int(1)], 0, false, 2, { type: 'null' }],
  ])('%s', (_name, values, columns, floating, scale, expected) => {
    expect(averageOverColumns(values, columns, floating, scale)).toEqual(expected);
  });
});

describe('the size limits', () => {
  const base: CrosstabSize = {
    keysAcross: 10,
    last: null,
    columns: 10,
    rows: 5,
    totals: 1,
    downLevels: 1,
    acrossLevels: 1,
    subtotals: true,
    sideBySide: false,
    rowTotal: true,
    averages: false,
  };
  const keyOf = (s: Partial<CrosstabSize>) => {
    const size = { ...base, ...s };
    const refused = columnsRefusal(size) ?? rowsRefusal(size);
    return refused?.error === 'invalid' ? (refused.data.said?.key ?? refused.data.message) : null;
  };

  it.each<[string, Partial<CrosstabSize>, string | null]>([
    ['40 columns pass', { keysAcross: 40, columns: 40 }, null],
    ['41 columns with one level across', { keysAcross: 41, columns: 41 }, 'design.crosstabTooWideOne'],
    ['41 columns with two levels and subtotals', { columns: 41, acrossLevels: 2 }, 'design.crosstabTooWide'],
    ['the last 12 of 401 keys', { keysAcross: 401, last: 12, columns: 12 }, 'design.crosstabTooWideInAll'],
    ['the last 12 of 400 keys', { keysAcross: 400, last: 12, columns: 12 }, null],
    ['20 columns of 3 totals side by side', { columns: 20, totals: 3, sideBySide: true }, 'design.crosstabTooWideSideBySide'],
    ['20 columns of 3 totals one under another', { columns: 20, totals: 3 }, null],
    ['10,001 rows of two levels down', { rows: 10001, downLevels: 2 }, 'design.crosstabTooLong'],
    ['5,001 rows of two totals one under another', { rows: 5001, downLevels: 2, totals: 2, subtotals: false }, 'design.crosstabTooTallNoSubtotals'],
    ['600,000 rows of one level and one total', { rows: 600000 }, null],
    ['600,000 rows of 2 totals, 40 columns and both row totals', { rows: 600000, totals: 2, columns: 40, averages: true }, 'design.crosstabTooManyFigures'],
  ])('%s', (_name, size, key) => {
    expect(keyOf(size)).toBe(key);
  });

  it('counts the total row and the columns at the right among the figures', () => {
    const refused = rowsRefusal({ ...base, rows: 600000, totals: 2, columns: 40, averages: true });
    expect(refused?.error === 'invalid' && refused.data.said?.params).toEqual({
      columns: '42',
      count: '50400084',
      most: '1000000',
      rows: '600001',
      totals: '2',
    });
    expect(refused?.error === 'invalid' && refused.data.message).toContain('50,400,084 figures: 600,001 rows');
  });

  it.each([
    [0, '0'],
    [999, '999'],
    [1000, '1,000'],
    [1234567, '1,234,567'],
  ])('groups %i as %s', (n, text) => {
    expect(groupedNumber(n)).toBe(text);
  });
});
