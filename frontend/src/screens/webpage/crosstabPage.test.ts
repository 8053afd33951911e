import { describe, expect, it } from 'vitest';
import { webPageOfRun, type GridHead, type GridRow, type Part, type ReportRun } from './exportWebPage';
import { translateIn, type Translate } from '../../i18n';
import type { FieldDef, Value } from '../../wire/protocol';
import type { CrosstabLayout, CrosstabRun } from '../../engine/crosstabRun';
import { fieldDef } from '../../testing/records';

const region: FieldDef = fieldDef({ ident: 'region', display_name: 'Region', field_type: { kind: 'text', max_len: null } });
// A year is written without digit groups, as its field's look says; its headings follow the look as its cells do.
const year: FieldDef = fieldDef({ ident: 'year', display_name: 'Year', field_type: { kind: 'integer' }, shown: { separator: false } });
const amount: FieldDef = fieldDef({ ident: 'amount', display_name: 'Amount', field_type: { kind: 'decimal', scale: 2, currency: null } });
const fields = [region, year, amount];
const txt = (value: string): Value => ({ type: 'text', value });
const int = (value: number): Value => ({ type: 'integer', value });
const dec = (value: string): Value => ({ type: 'decimal', value });
const none: Value = { type: 'null' };

const crosstab: CrosstabRun = {
  levels: null,
  across: [int(2023), int(2024)],
  down: [
    { key: txt('North'), cells: [dec('1000'), dec('2')], total: dec('1002') },
    { key: none, cells: [none, dec('4')], total: dec('4') },
  ],
  column_totals: [dec('1000'), dec('6')],
  grand_total: dec('1006'),
  more: [
    {
      field: amount,
      summary: 'count',
      cells: [
        [int(1), int(1)],
        [none, int(2)],
      ],
      totals: [int(2), int(2)],
      column_totals: [int(1), int(3)],
      grand_total: int(4),
    },
  ],
};

function run(layout: Partial<CrosstabLayout> = {}, over: Partial<CrosstabRun> = {}): ReportRun {
  return {
    report: {
      name: 'Takings',
      layout: { layout: 'crosstab', down: 'region', across: 'year', cell: { field: 'amount', summary: 'sum' }, ...layout },
    },
    columns: [],
    column_fields: fields,
    groups: [],
    total_rows: 4,
    listed_rows: 4,
    crosstab: { ...crosstab, ...over },
  };
}

const en: Translate = (k, p) => translateIn('en', k, p);
const words = { translate: en, locale: 'en', lang: 'en', date: '9 March 2026' };

function gridOf(parts: Part[]): { head: GridHead[][]; rows: GridRow[] } {
  const grid = parts.find((p) => p.part === 'grid');
  if (!grid || grid.part !== 'grid') throw new Error('no grid');
  return grid;
}

describe('crosstab web pages', () => {
  it('draws one total a cell: the field heads, the keys, the figures and the total row', () => {
    const page = webPageOfRun(run({ cell: { field: 'amount', summary: 'sum', shade: 'yellow' } }, { more: [] }), fields, words);
    expect(page.parts.filter((p) => p.part === 'paragraph')).toEqual([]);
    const grid = gridOf(page.parts);
    expect(grid.head).toEqual([
      [
        { text: 'Year', across: 1, down: 1, numeric: true, names_row: true },
        { text: '2023', across: 1, down: 1, numeric: true },
        { text: '2024', across: 1, down: 1, numeric: true },
        { text: 'Total', across: 1, down: 1, numeric: true },
      ],
      [{ text: 'Region' }, { text: '', across: 3 }],
    ]);
    expect(grid.rows.map((r) => [r.kind, r.heads.map((h) => h.text), r.cells.map((c) => c.text)])).toEqual([
      ['record', ['North'], ['1,000.00', '2.00', '1,002.00']],
      ['record', ['Region: not filled in'], ['', '4.00', '4.00']],
      ['total', ['Total'], ['1,000.00', '6.00', '1,006.00']],
    ]);
    expect(grid.rows[0]!.cells.map((c) => c.shade)).toEqual(['yellow', 'yellow', 'yellow']);
  });

  it('stacks two totals in one cell with the cell key first, and a shaded total row takes the place of their shades', () => {
    const page = webPageOfRun(run({ more: [{ field: 'amount', summary: 'count', label: 'Orders', shade: 'green' }], shade_total_rows: 'grey' }), fields, words);
    expect(page.parts[0]).toEqual({ part: 'paragraph', text: 'In each cell, from the top: Total of Amount, Orders.' });
    const grid = gridOf(page.parts);
    const first = grid.rows[0]!.cells[0]!;
    expect(first.text).toBe('1,000.00\n1');
    expect(first.lines).toEqual([{ text: '1,000.00' }, { text: '1', shade: 'green' }]);
    const total = grid.rows[2]!;
    expect(total.shade).toBe('grey');
    expect(total.cells[2]).toEqual({ text: '1,006.00\n4', link: null, span: 1 });
  });

  it('gives every total a cell of its own when shown side by side, and no cell key', () => {
    const page = webPageOfRun(run({ more: [{ field: 'amount', summary: 'count', shade: 'blue' }], side_by_side: true }), fields, words);
    expect(page.parts.filter((p) => p.part === 'paragraph')).toEqual([]);
    const grid = gridOf(page.parts);
    expect(grid.head[0]!.slice(1)).toEqual([
      { text: '2023', across: 2, down: 1, numeric: false, starts_group: true },
      { text: '2024', across: 2, down: 1, numeric: false, starts_group: true },
      { text: 'Total', across: 2, down: 1, numeric: false, starts_group: true },
    ]);
    expect(grid.head[1]!.map((h) => [h.text, h.shade ?? null, h.starts_group ?? false])).toEqual([
      ['Region', null, false],
      ...[0, 1, 2].flatMap(() => [
        ['Total of Amount', null, true],
        ['Count of Amount', 'blue', false],
      ]),
    ]);
    const north = grid.rows[0]!.cells;
    expect(north.map((c) => c.text)).toEqual(['1,000.00', '1', '2.00', '1', '1,002.00', '2']);
    expect(north.map((c) => c.starts_group ?? false)).toEqual([true, false, true, false, true, false]);
    expect(north[1]!.shade).toBe('blue');
  });

  it('notes the columns left out and the averages above the grid, and writes the average column', () => {
    const page = webPageOfRun(
      run(
        { row_totals: 'both', last_columns: 2, more: [] },
        { more: [], all_columns: 3, averages: [dec('335.333')], average_columns: 3, down: crosstab.down.map((d) => ({ ...d, averages: [dec('501')] })) },
      ),
      fields,
      words,
    );
    expect(page.parts[0]).toEqual({
      part: 'paragraph',
      text: 'Only the last 2 of 3 columns across are shown. The Total counts all 3. Average per Year is the average of 3 columns.',
    });
    const grid = gridOf(page.parts);
    expect(grid.head[0]!.map((h) => h.text)).toEqual(['Year', '2023', '2024', 'Total', 'Average per Year']);
    expect(grid.rows.map((r) => r.cells[3]!.text)).toEqual(['501', '501', '335.333']);
  });

  it.each([
    ['en-US', ['1,500', '12,000']],
    ['de-DE', ['1.500', '12.000']],
    ['fr-FR', ['1\u202f500', '12\u202f000']],
    ['en-IN', ['1,500', '12,000']],
  ])('writes the headings of a whole-number field with the digit groups of %s, as its cells are', (locale, headings) => {
    const size: FieldDef = fieldDef({ ident: 'year', display_name: 'Size', field_type: { kind: 'integer' } });
    const sized = { ...run({}, { across: [int(1500), int(12000)], more: [] }), column_fields: [region, size, amount] };
    const grid = gridOf(webPageOfRun(sized, [region, size, amount], { ...words, locale }).parts);
    expect(grid.head[0]!.slice(1, 3).map((h) => h.text)).toEqual(headings);
  });

  it('shows no crosstab when the run lacks its fields', () => {
    const page = webPageOfRun({ ...run(), column_fields: [] }, [], words);
    expect(page.parts).toEqual([]);
  });
});
