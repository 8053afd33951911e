import { describe, expect, it } from 'vitest';
import type { FieldDef, Value } from '../../wire/protocol';
import type { CrosstabFigures, CrosstabLayout, CrosstabRun } from '../../engine/crosstabRun';
import { translateIn, type Translate } from '../../i18n';
import { fieldDef } from '../../testing/records';
import {
  crosstabAcrossHeads,
  crosstabCellFigures,
  crosstabColumnCount,
  crosstabDownHeads,
  crosstabFigureShade,
  crosstabFigureText,
  crosstabHeadText,
  crosstabNotes,
  crosstabOfRun,
  crosstabSideBySide,
  crosstabTotalCount,
  crosstabTotalName,
  isCrosstabTotalRow,
  sameKey,
  type CrosstabTexts,
  type CrosstabView,
  type HeadingCell,
} from './crosstabView';

const field = (ident: string, display_name: string, kind: 'text' | 'integer' | 'number' = 'text'): FieldDef =>
  fieldDef({
    ident,
    display_name,
    field_type: { kind } as FieldDef['field_type'],
  });
const region = field('region', 'Region');
const city = field('city', 'City');
const year = field('year', 'Year', 'integer');
const amount = field('amount', 'Amount', 'number');
const txt = (value: string): Value => ({ type: 'text', value });
const int = (value: number): Value => ({ type: 'integer', value });
const num = (value: number): Value => ({ type: 'number', value });
const none: Value = { type: 'null' };
const en: Translate = (key, params) => translateIn('en', key, params);

const layout = (more: Partial<CrosstabLayout> = {}): CrosstabLayout => ({
  layout: 'crosstab',
  down: 'region',
  across: 'year',
  cell: { field: 'amount', summary: 'sum' },
  ...more,
});

const plain: CrosstabRun = {
  levels: null,
  across: [int(2023), int(2024)],
  down: [
    { key: txt('North'), cells: [num(1), num(2)], total: num(3), averages: [num(1.5)] },
    { key: none, cells: [none, num(4)], total: num(4), averages: [num(4)] },
  ],
  column_totals: [num(1), num(6)],
  grand_total: num(7),
  averages: [num(3.5)],
};

const counts: CrosstabFigures = {
  field: amount,
  summary: 'count',
  cells: [
    [int(1), int(1)],
    [none, int(2)],
  ],
  totals: [int(2), int(2)],
  column_totals: [int(1), int(3)],
  grand_total: int(4),
};

function viewOf(run: CrosstabRun, l: CrosstabLayout = layout()): CrosstabView {
  const view = crosstabOfRun({ report: { layout: l }, column_fields: [region, year, amount], crosstab: run });
  if (!view) throw new Error('no crosstab');
  return view;
}

/** Two fields down (region, city), subtotals on; one field across. */
const twoDown: CrosstabRun = {
  across: [int(2024)],
  down: [],
  column_totals: [num(6)],
  grand_total: num(6),
  levels: {
    down_fields: [region, city],
    across_fields: [year],
    across: [[int(2024)]],
    down: [
      { keys: [txt('North'), txt('Avon')], cells: [num(1)], total: num(1) },
      { keys: [txt('North'), txt('Bath')], cells: [num(2)], total: num(2) },
      { keys: [txt('North')], cells: [num(3)], total: num(3) },
      { keys: [txt('South'), txt('Cork')], cells: [num(3)], total: num(3) },
      { keys: [txt('South')], cells: [num(3)], total: num(3) },
    ],
    column_totals: [num(6)],
  },
};

/** Two fields across (region, year), subtotals on; one field down. */
const twoAcross: CrosstabRun = {
  across: [],
  down: [],
  column_totals: [],
  grand_total: num(0),
  levels: {
    down_fields: [city],
    across_fields: [region, year],
    across: [[txt('P'), int(1)], [txt('P'), int(2)], [txt('P')], [txt('Q'), int(1)], [txt('Q')]],
    down: [{ keys: [txt('Avon')], cells: [num(1), num(2), num(3), num(4), num(4)], total: num(7) }],
    column_totals: [num(1), num(2), num(3), num(4), num(4)],
  },
};

const texts: CrosstabTexts = {
  locale: 'en',
  key: (v, f) => (!v || v.type === 'null' ? `no ${f?.ident}` : `${f?.ident}=${String((v as { value: unknown }).value)}`),
  subtotal: (v, f) => `sub ${f?.ident}=${v && v.type !== 'null' ? String((v as { value: unknown }).value) : '-'}`,
  total: () => 'TOTAL',
  average: () => 'AVG',
  totalFigure: (v, total) => `${total.summary}:${String((v as { value: unknown }).value)}`,
};

describe('the crosstab view of a run', () => {
  it('has no view without a crosstab, or without its fields down and across', () => {
    expect(crosstabOfRun({ report: { layout: { layout: 'list' } }, crosstab: plain })).toBeNull();
    expect(crosstabOfRun({ report: { layout: layout() }, crosstab: null })).toBeNull();
    expect(crosstabOfRun({ report: { layout: layout() }, column_fields: [region], crosstab: plain })).toBeNull();
  });

  it.each<[CrosstabLayout['row_totals'], CrosstabRun, string[]]>([
    [undefined, plain, ['total']],
    ['average', plain, ['average']],
    ['both', plain, ['total', 'average']],
    ['both', { ...plain, averages: [] }, ['total']],
    ['neither', plain, []],
  ])('with row totals %j shows the columns %j at the right', (rowTotals, run, right) => {
    const view = viewOf(run, layout({ row_totals: rowTotals }));
    expect(view.right).toEqual(right);
    expect(crosstabColumnCount(view)).toBe(2 + right.length);
  });

  it('takes the further totals from the full view when there is one, with their layout headings and shades', () => {
    const l = layout({
      more: [{ field: 'amount', summary: 'count', label: 'Orders', shade: 'green' }],
      side_by_side: true,
      cell: { field: 'amount', summary: 'sum', shade: 'yellow' },
    });
    const flat = viewOf({ ...plain, more: [counts] }, l);
    expect(flat.totals.map((t) => [t.ident, t.summary, t.label, t.shade])).toEqual([
      ['amount', 'sum', null, 'yellow'],
      ['amount', 'count', 'Orders', 'green'],
    ]);
    expect([crosstabTotalCount(flat), crosstabSideBySide(flat)]).toEqual([2, 2]);
    expect(crosstabSideBySide(viewOf({ ...plain, more: [counts] }, { ...l, side_by_side: false }))).toBe(1);
    expect(crosstabSideBySide(viewOf(plain, l))).toBe(1);
    const full = viewOf({ ...twoDown, more: [counts], levels: { ...twoDown.levels!, more: [] } }, l);
    expect(crosstabTotalCount(full)).toBe(1);
    expect(full.down).toEqual([region, city]);
  });

  it.each([
    [0, false],
    [1, false],
    [2, true],
    [4, true],
    [5, true],
  ])('in two levels down, row %i is a total row: %s', (row, total) => {
    expect(isCrosstabTotalRow(viewOf(twoDown), row)).toBe(total);
  });

  it.each<[number, number, (Value | null)[]]>([
    [0, 0, [num(1), int(1)]],
    [1, 0, [none, none]],
    [1, 2, [num(4), int(2)]],
    [2, 1, [num(6), int(3)]],
    [2, 2, [num(7), int(4)]],
    [0, 3, [num(1.5), null]],
    [2, 3, [num(3.5), null]],
  ])('the figures of row %i, column %i are %j', (row, column, figures) => {
    const view = viewOf({ ...plain, more: [counts] }, layout({ row_totals: 'both', more: [{ field: 'amount', summary: 'count' }] }));
    expect(crosstabCellFigures(view, row, column)).toEqual(figures);
  });

  it('shades a figure by its total, or by the total rows’ shade in a total row', () => {
    const l = layout({ shade_total_rows: 'grey', cell: { field: 'amount', summary: 'sum', shade: 'blue' } });
    const view = viewOf(twoDown, l);
    expect([0, 2, 5].map((row) => crosstabFigureShade(view, row, 0))).toEqual(['blue', 'grey', 'grey']);
    expect(crosstabFigureShade(viewOf(twoDown, layout()), 5, 0)).toBeNull();
  });
});

describe('crosstab headings', () => {
  const brief = (cells: HeadingCell[]) =>
    cells.map((c) => `${c.kind}:${c.keys.map((k) => String((k as { value: unknown }).value)).join('/')}:${c.colspan}x${c.rowspan}`);

  it('spans an outer key across its columns and closes each group with a subtotal column', () => {
    const view = viewOf(twoAcross);
    const heads = crosstabAcrossHeads(view, [0, 1, 2, 3, 4, 5]);
    expect(heads.map(brief)).toEqual([
      ['value:P:3x1', 'value:Q:2x1', 'total::1x2'],
      ['value:P/1:1x1', 'value:P/2:1x1', 'subtotal:P:1x1', 'value:Q/1:1x1', 'subtotal:Q:1x1'],
    ]);
    expect(heads[0]!.map((c) => c.column)).toEqual([0, 3, 5]);
    expect(crosstabAcrossHeads(view, [1, 2]).map(brief)).toEqual([['value:P:2x1'], ['value:P/2:1x1', 'subtotal:P:1x1']]);
  });

  it('gives a key repeated down the side once, spanning its rows, and starts again on a later page', () => {
    const view = viewOf(twoDown);
    expect(crosstabDownHeads(view, [0, 1, 2, 3, 4, 5]).map(brief)).toEqual([
      ['value:North:1x3', 'value:North/Avon:1x1'],
      ['value:North/Bath:1x1'],
      ['subtotal:North:1x1'],
      ['value:South:1x2', 'value:South/Cork:1x1'],
      ['subtotal:South:1x1'],
      ['total::2x1'],
    ]);
    expect(crosstabDownHeads(view, [1, 2, 5]).map(brief)).toEqual([['value:North:1x2', 'value:North/Bath:1x1'], ['subtotal:North:1x1'], ['total::2x1']]);
  });

  it.each<[HeadingCell, 'down' | 'across', string]>([
    [{ kind: 'value', keys: [txt('North'), txt('Avon')], level: 1, colspan: 1, rowspan: 1 }, 'down', 'city=Avon'],
    [{ kind: 'value', keys: [none], level: 0, colspan: 1, rowspan: 1 }, 'down', 'no region'],
    [{ kind: 'subtotal', keys: [txt('North')], level: 1, colspan: 1, rowspan: 1 }, 'down', 'sub region=North'],
    [{ kind: 'value', keys: [txt('P'), int(2)], level: 1, colspan: 1, rowspan: 1 }, 'across', 'year=2'],
    [{ kind: 'total', keys: [], level: 0, colspan: 2, rowspan: 1 }, 'down', 'TOTAL'],
    [{ kind: 'average', keys: [], level: 0, colspan: 1, rowspan: 2 }, 'across', 'AVG'],
  ])('the heading %j %s reads %j', (cell, side, text) => {
    const view = viewOf(side === 'down' ? twoDown : twoAcross);
    expect(crosstabHeadText(view, side, cell, texts)).toBe(text);
  });

  it.each<[Value | null, Value | null, boolean]>([
    [none, null, true],
    [int(1), txt('1'), false],
    [int(1), int(1), true],
    [txt('a'), none, false],
  ])('keys %j and %j are the same: %s', (a, b, same) => {
    expect(sameKey(a, b)).toBe(same);
  });
});

describe('crosstab texts', () => {
  it('writes averages of numbers by their field, the average column by its own rule, and the rest as totals', () => {
    const view = viewOf(plain, layout({ row_totals: 'both', cell: { field: 'amount', summary: 'average' } }));
    expect(crosstabFigureText(view, 0, num(1234.5678), 0, texts)).toBe('1,234.57');
    expect(crosstabFigureText(view, 3, int(12345), 0, texts)).toBe('12,345');
    expect(crosstabFigureText(view, 0, none, 0, texts)).toBe('');
    expect(crosstabFigureText(view, 0, null, 0, texts)).toBe('');
    const sums = viewOf(plain);
    expect(crosstabFigureText(sums, 0, num(2.5), 0, texts)).toBe('sum:2.5');
  });

  it('names a total by its own heading, else by its summary and field', () => {
    expect(crosstabTotalName({ ident: 'amount', summary: 'sum', field: amount, label: null, shade: null }, en)).toBe('Total of Amount');
    expect(crosstabTotalName({ ident: 'gone', summary: 'count', field: null, label: null, shade: null }, en)).toBe('Count of gone');
    expect(crosstabTotalName({ ident: 'amount', summary: 'sum', field: amount, label: 'Takings', shade: null }, en)).toBe('Takings');
  });

  it.each<[Partial<CrosstabRun>, CrosstabLayout['row_totals'], string]>([
    [{}, undefined, ''],
    [{ all_columns: 5 }, undefined, 'Only the last 2 of 5 columns across are shown. The Total counts all 5.'],
    [{ all_columns: 5, across: [int(2024)], column_totals: [num(6)] }, 'neither', 'Only the last 1 of 5 columns across is shown.'],
    [
      { all_columns: 4, average_columns: 3, average_blank_left_out: true },
      'average',
      'Only the last 2 of 4 columns across are shown. Per year is the average of 3 columns. Records with no Year are not in the average.',
    ],
    [{ all_columns: 1 }, 'average', 'Per year is the average of 1 column.'],
    [{ averages: [] }, 'average', ''],
  ])('a run with %j and row totals %j notes %j', (extra, rowTotals, notes) => {
    const run = { ...plain, ...extra };
    if (extra.across) run.down = plain.down.map((d) => ({ ...d, cells: d.cells.slice(0, 1) }));
    const view = viewOf(run, layout({ row_totals: rowTotals }));
    expect(crosstabNotes(view, 'Per year', en)).toBe(notes);
  });

  it('notes averages of several levels across without naming a field', () => {
    const view = viewOf({ ...twoAcross, averages: [num(1)], average_blank_left_out: true, all_columns: 3 }, layout({ row_totals: 'average' }));
    expect(crosstabNotes(view, 'Average', en)).toBe(
      'Average is the average of 3 columns. Records with nothing filled in for a field across the top are not in the average.',
    );
  });

  it('picks the Polish form by the columns shown while naming all of them', () => {
    const pl: Translate = (key, params) => translateIn('pl', key, params);
    const view = viewOf({ ...plain, all_columns: 7 }, layout({ row_totals: 'neither' }));
    expect(crosstabNotes(view, '', pl)).toBe('Widać tylko ostatnie 2 z 7 kolumn.');
  });
});
