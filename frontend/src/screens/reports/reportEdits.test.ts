import { describe, expect, it } from 'vitest';
import type { FieldDef } from '../../wire/protocol';
import type { Report } from '../../wire/generated/commands';
import { t } from '../../i18n';
import { edits, goneFields, summariesFor } from './reportEdits';
import { newReport, reportKinds } from './newReport';

const field = (ident: string, kind = 'text'): FieldDef => ({ ident, display_name: ident.toUpperCase(), field_type: { kind } }) as unknown as FieldDef;
const fields = ['region', 'customer', 'amount', 'day', 'note', 'city'].map((f) => field(f, f === 'amount' ? 'decimal' : f === 'note' ? 'memo' : 'text'));

describe('a new report', () => {
  it.each([
    ['list', 'a4', 'portrait', 15],
    ['certificate', 'a4', 'landscape', 15],
    ['labels', 'letter', 'portrait', 0],
    ['letter', 'a4', 'portrait', 25],
    ['crosstab', 'a4', 'portrait', 15],
    ['chart', 'a4', 'portrait', 15],
  ] as const)('a %s starts on %s, %s, with a %s mm margin, covering what Browse found', (kind, paper, orientation, margin) => {
    const report = newReport('R', kind, 'sales', fields, t);
    expect(report.page).toEqual({ paper, orientation, margin_mm: margin });
    expect(report).toMatchObject({ records: { records: 'all' }, found_set: true, every_record: false, text_pt: null, parameters: [] });
  });

  it('starts each layout from the first fields, a crosstab from the fields of few values', () => {
    const layouts = Object.fromEntries(reportKinds.map((k) => [k, newReport('Sales', k, 'sales', fields, t).layout]));
    expect(layouts.list).toMatchObject({
      columns: ['region', 'customer', 'amount', 'day'].map((f) => ({ field: f, width: 2, via: null, heading: null })),
      group_by: null,
      totals: [],
    });
    expect(layouts.labels).toMatchObject({ text: '{region}\n{customer}\n{amount}', sheet: { columns: 3, rows: 10, order: 'across' } });
    expect(layouts.letter).toEqual({ layout: 'letter', text: 'Dear {region},\n\n\n\nSincerely,\n' });
    // A crosstab crosses the texts likeliest to hold few values, leaving the first field, which names each record.
    expect(layouts.crosstab).toMatchObject({
      down: 'customer',
      across: 'day',
      cell: { field: 'customer', summary: 'count' },
      subtotals: true,
      side_by_side: true,
    });
    expect(layouts.chart).toMatchObject({ kind: 'bar', label: 'region', cell: { field: 'region', summary: 'count' } });
    expect(layouts.certificate).toMatchObject({
      form: { name: 'Sales', width: 120, items: [{ text: 'Sales', style: 'heading' }, { text: 'This is to certify that {region}' }] },
    });
  });

  it('words a table without fields for nobody in particular, and a crosstab for an older host stacked', () => {
    expect(newReport('L', 'letter', 't', [], t).layout).toMatchObject({ text: 'Dear reader,\n\n\n\nSincerely,\n' });
    expect(newReport('C', 'certificate', 't', [], t).layout).toMatchObject({ form: { items: [{}, { text: 'This is to certify that' }] } });
    expect(newReport('X', 'crosstab', 't', fields.slice(0, 1), t, true).layout).toMatchObject({ down: 'region', across: 'region' });
    expect(newReport('X', 'crosstab', 't', fields, t, true).layout).toMatchObject({ side_by_side: false });
  });
});

/** A new report of that kind on Region (down the side, or the chart's labels) and Customer across. */
function onRegion(kind: 'crosstab' | 'chart', hostBefore171 = false): Report {
  const report = newReport('X', kind, 'sales', fields, t, hostBefore171);
  const l = report.layout;
  const cell = { field: 'region', summary: 'count' as const, label: null, shade: null };
  if (l.layout === 'crosstab') return { ...report, layout: { ...l, down: 'region', across: 'customer', cell } };
  return l.layout === 'chart' ? { ...report, layout: { ...l, label: 'region', cell } } : report;
}

describe('edits within the limits', () => {
  const crosstab = onRegion('crosstab', true);
  const list = newReport('L', 'list', 'sales', fields, t);
  const apply = (report: Report, ...steps: ((r: Report) => Report)[]) => steps.reduce((r, step) => step(r), report);
  const withLevels = apply(crosstab, edits.addLevel('down', 'amount'), edits.addLevel('down', 'day'), edits.addLevel('down', 'note'));
  const eightTotals = apply(crosstab, ...Array.from({ length: 7 }, () => edits.addCellTotal({ field: 'amount', summary: 'sum', label: null, shade: null })));
  const sixQuestions = apply(list, ...Array.from({ length: 6 }, () => edits.addParameter(fields)));

  it.each([
    ['a fifth level down the side', withLevels, edits.addLevel('down', 'city')],
    ['a level field used elsewhere', crosstab, edits.addLevel('across', 'region')],
    ['removing the last level of a side', crosstab, edits.removeLevel('across', 0)],
    ['a ninth total in a cell', eightTotals, edits.addCellTotal({ field: 'amount', summary: 'sum', label: null, shade: null })],
    ['removing a cell’s last total', crosstab, edits.removeCellTotal(0)],
    ['a seventh question', sixQuestions, edits.addParameter(fields)],
    ['41 last columns', crosstab, edits.setLastColumns(41)],
    ['0 last columns', crosstab, edits.setLastColumns(0)],
    ['a list column twice', list, edits.addColumn('region')],
    ['a list edit on a crosstab', crosstab, edits.addColumn('city')],
  ])('%s changes nothing', (_, report, step) => {
    expect(step(report)).toBe(report);
  });

  it('counts the levels and questions it kept', () => {
    expect(withLevels.layout).toMatchObject({ down_inner: ['amount', 'day', 'note'] });
    expect(sixQuestions.parameters).toHaveLength(6);
    expect(sixQuestions.parameters[0]).toEqual({ ask: 'REGION', field: 'region', test: 'is' });
  });

  it.each([
    [0, 1],
    [13, 12],
    [3.6, 4],
    [Number.NaN, 1],
  ])('a list column width of %s is kept as %s', (width, kept) => {
    expect(edits.setWidth(0, width)(list).layout).toMatchObject({ columns: [{ width: kept }, {}, {}, {}] });
  });

  it('a label preset takes its paper and keeps the fill order', () => {
    const labels = apply(newReport('B', 'labels', 'sales', fields, t), edits.setSheet({ order: 'down' }), edits.applyLabelPreset('a4x3x7'));
    expect(labels.page.paper).toBe('a4');
    expect(labels.layout).toMatchObject({ sheet: { columns: 3, rows: 7, label_w_mm: 63.5, order: 'down' } });
    expect(edits.setSheet({ rows: 99, gap_x_mm: -2 })(labels).layout).toMatchObject({ sheet: { rows: 50, gap_x_mm: 0 } });
  });

  it('a certificate takes no text size', () => {
    const certificate = newReport('C', 'certificate', 'sales', fields, t);
    expect(edits.setTextSize(12)(certificate)).toBe(certificate);
    expect(edits.setTextSize(12)(list).text_pt).toBe(12);
  });

  it.each([
    ['text', ['count', 'least', 'greatest']],
    ['memo', ['count']],
    ['decimal', ['count', 'sum', 'average', 'least', 'greatest']],
    ['boolean', ['count', 'least', 'greatest']],
  ])('a %s field allows %j', (kind, allowed) => {
    expect(summariesFor(field('f', kind))).toEqual(allowed);
  });
});

describe('a saved design naming gone fields', () => {
  const kept = fields.filter((f) => f.ident !== 'customer' && f.ident !== 'amount');
  it.each([
    ['list', ['customer', 'amount']],
    ['crosstab', ['customer']],
    ['chart', []],
    ['letter', []],
  ] as const)('a %s says what is missing: %j', (kind, missing) => {
    const report = kind === 'crosstab' || kind === 'chart' ? onRegion(kind) : newReport('R', kind, 'sales', fields, t);
    expect(goneFields(report, kept)).toEqual(missing);
  });

  it('counts the questions and sort too, each field once', () => {
    const report = { ...onRegion('chart'), parameters: [{ ask: 'Q', field: 'old', test: 'is' as const }], sort: [{ field: 'old', descending: false }] };
    expect(goneFields(report, kept)).toEqual(['old']);
  });
});
