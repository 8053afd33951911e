import { render } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import fc from 'fast-check';
import type { FieldDef, Value } from '../../wire/protocol';
import type { Layout, RunReport } from '../../wire/generated/commands';
import { chooseLanguage, t } from '../../i18n';
import { newReport } from './newReport';
import { mmToPx, paperMm } from './paper';
import ReportPages from './ReportPages.svelte';
import { relationships } from '../../app/relationships.svelte';
import { schema } from '../../app/schema.svelte';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { rowPage, tableDef } from '../../testing/records';
import { drawAllForPrint } from '../../app/window/drawForPrint';

const fields = [
  { ident: 'region', display_name: 'Region', field_type: { kind: 'text' } },
  { ident: 'customer', display_name: 'Customer', field_type: { kind: 'text' } },
  { ident: 'amount', display_name: 'Amount', field_type: { kind: 'decimal', scale: 2 } },
] as unknown as FieldDef[];
const text = (value: string): Value => ({ type: 'text', value });
const money = (value: string): Value => ({ type: 'decimal', value });

function ran(layout: Layout, rows: Value[][], extra: Partial<RunReport> = {}): RunReport {
  const report = { ...newReport('Sales by region', layout.layout, 'sales', fields, t), layout };
  return {
    report,
    columns: ['region', 'customer', 'amount'],
    column_fields: fields as never,
    groups: [{ key: { type: 'null' }, rows, count: rows.length, totals: [], ids: rows.map((_, i) => i + 1) }],
    total_rows: rows.length,
    listed_rows: rows.length,
    totals: [],
    crosstab: null,
    chart: null,
    answers: [],
    ...extra,
  };
}

const rows = [
  [text('North'), text('<b>Ann</b>'), money('70.00')],
  [text('South'), text('Bo'), money('50.00')],
];

beforeEach(() => chooseLanguage('en'));

describe('the sheets of a run', () => {
  it('draws a grouped list with its group and report totals, values as text', () => {
    const layout: Layout = {
      layout: 'list',
      columns: ['region', 'customer', 'amount'].map((field) => ({ via: null, field, heading: null, width: 2 })),
      group_by: 'region',
      totals: [{ field: 'amount', summary: 'sum', label: null, shade: null }],
    };
    const run = ran(layout, [], {
      groups: [
        { key: text('North'), rows: [rows[0]!], count: 1, totals: [{ field: 'amount', summary: 'sum', value: money('70.00') }], ids: [1] },
        { key: text('South'), rows: [rows[1]!], count: 1, totals: [{ field: 'amount', summary: 'sum', value: money('50.00') }], ids: [2] },
      ],
      total_rows: 2,
      listed_rows: 2,
      totals: [{ field: 'amount', summary: 'sum', value: money('120.00') }],
    });
    const { container } = render(ReportPages, { ran: run, fields });
    expect(container.querySelectorAll('tbody[data-group]')).toHaveLength(2);
    expect(container.textContent).toContain('Region: North');
    expect(container.textContent).toContain('— 1 record');
    expect(container.querySelector('[data-report-totals]')?.textContent).toContain('Total of Amount: 120.00');
    expect(container.querySelector('b')).toBeNull();
    expect(container.textContent).toContain('<b>Ann</b>');
    expect(container.querySelector('[data-record-count]')?.textContent).toBe('2 records');
  });

  it('places labels on their sheet and fills them from each record', () => {
    const layout = newReport('Labels', 'labels', 'sales', fields, t).layout;
    const many = Array.from({ length: 31 }, (_, i) => [text(`R${i}`), text(`C${i}`), money('1.00')]);
    const { container } = render(ReportPages, { ran: ran(layout, many), fields });
    expect(container.querySelectorAll('.report-sheet')).toHaveLength(2);
    const labels = [...container.querySelectorAll<HTMLElement>('[data-label]')];
    expect(labels).toHaveLength(31);
    expect(labels[29]!.style.left).toBe('144.6mm');
    expect(labels[29]!.style.top).toBe('241.3mm');
    expect(labels[0]!.textContent).toBe('R0\nC0\n1.00');
  });

  it('fills one letter per record, and a value that looks like markup stays text', () => {
    const layout: Layout = { layout: 'letter', text: 'Dear {customer},\nyou owe {amount}.' };
    const { container } = render(ReportPages, { ran: ran(layout, rows), fields });
    const letters = [...container.querySelectorAll('[data-letter]')];
    expect(letters.map((l) => l.textContent)).toEqual(['Dear <b>Ann</b>,\nyou owe 70.00.', 'Dear Bo,\nyou owe 50.00.']);
    expect(container.querySelector('b')).toBeNull();
  });

  it.each(['list', 'labels', 'letter', 'chart', 'crosstab', 'certificate'] as const)('a %s with no records says there is nothing to print', (kind) => {
    const layout = newReport('R', kind, 'sales', fields, t).layout;
    const { container } = render(ReportPages, { ran: ran(layout, []), fields });
    expect(container.querySelector('[data-nothing]')?.textContent).toBe('No records match this report, so there is nothing to print.');
  });

  it('says when only the first records are listed', () => {
    const layout = newReport('R', 'list', 'sales', fields, t).layout;
    const { container } = render(ReportPages, { ran: ran(layout, rows, { total_rows: 25000, listed_rows: 20000 }), fields });
    expect(container.querySelector('[data-truncated]')?.textContent?.trim()).toBe(
      'Listing the first 20,000 of 25,000 records. The totals below cover all 25,000.',
    );
  });

  it('registers the print rule of the newest sheets, and takes it away when they go', () => {
    const labels = render(ReportPages, { ran: ran(newReport('L', 'labels', 'sales', fields, t).layout, rows), fields });
    const list = render(ReportPages, { ran: ran(newReport('R', 'list', 'sales', fields, t).layout, rows), fields });
    const rule = () => document.head.querySelector('style[data-report-page]')?.textContent ?? null;
    expect(rule()).toBe('@page { size: A4 portrait; margin: 15mm; }');
    list.unmount();
    expect(rule()).toBe('@page { size: letter portrait; margin: 0mm; }');
    labels.unmount();
    expect(rule()).toBeNull();
  });

  it('draws bars either side of the zero line, and a pie of one label as a whole circle', () => {
    const chart = (kind: 'bar' | 'pie', figures: number[]) =>
      ran({ layout: 'chart', kind, label: 'region', cell: { field: 'amount', summary: 'sum', label: null, shade: null } }, rows, {
        chart: { labels: figures.map((_, i) => text(`L${i}`)), figures: figures.map((f) => money(f.toFixed(2))), total: money('0') },
      });
    const bars = render(ReportPages, { ran: chart('bar', [-50, 150]), fields }).container;
    const [negative, positive] = [...bars.querySelectorAll<HTMLElement>('[data-bar]')];
    expect(negative!.style.left).toBe('0%');
    expect(negative!.style.width).toBe('25%');
    expect(positive!.style.left).toBe('25%');
    const pie = render(ReportPages, { ran: chart('pie', [40]), fields }).container;
    expect(pie.querySelectorAll('svg path')).toHaveLength(2);
    const none = render(ReportPages, { ran: chart('pie', [0, 0]), fields }).container;
    expect(none.querySelectorAll('svg path')).toHaveLength(0);
  });
});

describe('a crosstab from its fixture answer', () => {
  it('draws its heads, figures and totals, and cuts a wide one into numbered pages', () => {
    const layout: Layout = {
      layout: 'crosstab',
      down: 'region',
      across: 'customer',
      cell: { field: 'amount', summary: 'sum', label: null, shade: null },
      down_inner: [],
      across_inner: [],
      subtotals: true,
      more: [],
      side_by_side: false,
      last_columns: null,
      row_totals: null,
      average_label: null,
      shade_total_rows: null,
    };
    const across = (n: number) => Array.from({ length: n }, (_, i) => text(`Customer ${i}`));
    const crosstab = (n: number) => ({
      across: across(n),
      down: [
        { key: text('North'), cells: across(n).map(() => money('10.00')), total: money(`${10 * n}.00`) },
        { key: { type: 'null' } as Value, cells: across(n).map(() => ({ type: 'null' }) as Value), total: money('0.00') },
      ],
      column_totals: across(n).map(() => money('10.00')),
      grand_total: money(`${10 * n}.00`),
      levels: null,
    });
    const small = render(ReportPages, { ran: ran(layout, rows, { crosstab: crosstab(2) }), fields }).container;
    expect(small.querySelectorAll('[data-crosstab]')).toHaveLength(1);
    const cells = [...small.querySelectorAll('[data-crosstab] tbody tr')].map((tr) =>
      [...tr.children].map((c) => c.textContent?.replace(/^Total of Amount/, '').trim()),
    );
    expect(cells).toEqual([
      ['North', '10.00', '10.00', '20.00'],
      ['Not filled in', '', '', '0.00'],
      ['Total', '10.00', '10.00', '20.00'],
    ]);
    const wide = render(ReportPages, { ran: ran(layout, rows, { crosstab: crosstab(30) }), fields }).container;
    const pages = wide.querySelectorAll('[data-crosstab]');
    expect(pages.length).toBeGreaterThan(1);
    expect(wide.textContent).toContain(`Page ${pages.length} of ${pages.length}`);
  });

  it('draws no crosstab sheet when the run lacks its fields', () => {
    const layout: Layout = {
      layout: 'crosstab',
      down: 'region',
      across: 'customer',
      cell: { field: 'amount', summary: 'sum', label: null, shade: null },
      down_inner: [],
      across_inner: [],
      subtotals: true,
      more: [],
      side_by_side: false,
      last_columns: null,
      row_totals: null,
      average_label: null,
      shade_total_rows: null,
    };
    const run = ran(layout, rows, { column_fields: [], crosstab: { across: [], down: [], column_totals: [], grand_total: money('0'), levels: null } });
    const { container } = render(ReportPages, { ran: run, fields });
    expect(container.querySelector('[data-crosstab]')).toBeNull();
  });
});

describe('run answers of any shape', () => {
  const value = fc.oneof(
    fc.constant<Value>({ type: 'null' }),
    fc.string({ maxLength: 300 }).map(text),
    fc.integer().map((v): Value => ({ type: 'integer', value: v })),
    fc.double({ noNaN: true, noDefaultInfinity: true }).map((v): Value => ({ type: 'number', value: v })),
  );
  const layoutOf = (kind: 'list' | 'labels' | 'letter' | 'chart') => newReport('R', kind, 'sales', fields, t).layout;

  it('draw without throwing, every sheet within its paper, and never fewer sheets as rows grow', () => {
    fc.assert(
      fc.property(
        fc.constantFrom('list', 'labels', 'letter', 'chart' as const),
        fc.array(fc.array(value, { minLength: 3, maxLength: 3 }), { maxLength: 40 }),
        fc.array(fc.array(value, { minLength: 3, maxLength: 3 }), { maxLength: 40 }),
        (kind, some, more) => {
          const sheets = (list: Value[][]) => {
            const labels = list.map((_, i) => text(`label ${i % 40}`));
            const extra = kind === 'chart' ? { chart: { labels: labels.slice(0, 40), figures: list.slice(0, 40).map((r) => r[2]!), total: money('1') } } : {};
            const view = render(ReportPages, { ran: ran(layoutOf(kind), list, extra), fields });
            const pages = [...view.container.querySelectorAll<HTMLElement>('[data-report-page]')];
            const paper = paperMm({ paper: 'a4', orientation: 'portrait' });
            for (const page of pages) expect(Number.parseFloat(page.style.width)).toBeLessThanOrEqual(Math.max(paper.w, 215.9) + 0.01);
            view.unmount();
            return pages.length;
          };
          expect(sheets([...some, ...more])).toBeGreaterThanOrEqual(sheets(some));
        },
      ),
      { numRuns: 30 },
    );
    expect(mmToPx(210)).toBeGreaterThan(790);
  }, 60_000);

  it('draws lists of many groups, empty ones among them, as one sheet with a heading per group', () => {
    const list = { ...layoutOf('list'), group_by: 'region' } as Layout;
    fc.assert(
      fc.property(fc.array(fc.array(fc.array(value, { minLength: 3, maxLength: 3 }), { maxLength: 12 }), { minLength: 1, maxLength: 8 }), (parts) => {
        const groups = parts.map((groupRows, i) => ({
          key: text(`Group ${i}`),
          rows: groupRows,
          count: groupRows.length,
          totals: [],
          ids: groupRows.map((_, r) => r + 1),
        }));
        const total = parts.reduce((n, p) => n + p.length, 0);
        const view = render(ReportPages, { ran: ran(list, [], { groups, total_rows: total, listed_rows: total }), fields });
        const pages = view.container.querySelectorAll('[data-report-page]');
        expect(pages.length).toBe(1);
        if (total > 0) expect(view.container.querySelectorAll('tbody[data-group]')).toHaveLength(parts.length);
        view.unmount();
      }),
      { numRuns: 30 },
    );
  }, 60_000);

  it('draws crosstabs up to 40 columns across within the paper, never on fewer pages as lines grow', () => {
    const layout: Layout = {
      layout: 'crosstab',
      down: 'region',
      across: 'customer',
      cell: { field: 'amount', summary: 'sum', label: null, shade: null },
      down_inner: [],
      across_inner: [],
      subtotals: true,
      more: [],
      side_by_side: false,
      last_columns: null,
      row_totals: null,
      average_label: null,
      shade_total_rows: null,
    };
    const line = fc.tuple(fc.string({ maxLength: 300 }), value);
    fc.assert(
      fc.property(
        fc.uniqueArray(fc.string({ maxLength: 300 }), { minLength: 1, maxLength: 40 }),
        fc.array(line, { maxLength: 30 }),
        fc.array(line, { maxLength: 30 }),
        (acrossKeys, some, more) => {
          const sheets = (lines: [string, Value][]) => {
            const crosstab = {
              across: acrossKeys.map(text),
              down: lines.map(([key, figure]) => ({ key: text(key), cells: acrossKeys.map(() => figure), total: figure })),
              column_totals: acrossKeys.map(() => money('1.00')),
              grand_total: money('1.00'),
              levels: null,
            };
            const view = render(ReportPages, { ran: ran(layout, rows, { crosstab, total_rows: lines.length + 1 }), fields });
            const pages = [...view.container.querySelectorAll<HTMLElement>('[data-report-page]')];
            const paper = paperMm({ paper: 'a4', orientation: 'portrait' });
            for (const page of pages) expect(Number.parseFloat(page.style.width)).toBeLessThanOrEqual(paper.w + 0.01);
            view.unmount();
            return pages.length;
          };
          expect(sheets([...some, ...more])).toBeGreaterThanOrEqual(sheets(some));
        },
      ),
      { numRuns: 15 },
    );
  }, 120_000);

  // The full 20,000 rows are drawn by the page bench in a real browser; the simulated document is slow at that size.
  it('draws a long list in one sheet', () => {
    const big = Array.from({ length: 1500 }, (_, i) => [text(`R${i % 7}`), text(`C${i}`), money(`${i}.00`)]);
    const { container } = render(ReportPages, { ran: ran(layoutOf('list'), big), fields });
    expect(container.querySelectorAll('[data-report-page]')).toHaveLength(1);
    expect(container.querySelectorAll('[data-list] [data-row]')).toHaveLength(1500);
  }, 60_000);
});

describe('a long list drawn for a print', () => {
  // A view that never reaches the end of what is drawn, so only the first stretch is drawn on screen.
  class FarView {
    observe(): void {}
    disconnect(): void {}
  }
  beforeEach(() => vi.stubGlobal('IntersectionObserver', FarView));
  afterEach(() => vi.unstubAllGlobals());

  const grouped: Layout = {
    layout: 'list',
    columns: ['region', 'customer', 'amount'].map((field) => ({ via: null, field, heading: null, width: 2 })),
    group_by: 'region',
    totals: [{ field: 'amount', summary: 'count', label: null, shade: null }],
  };
  const cellTexts = (root: Element) =>
    [...root.querySelectorAll('[data-row]')].map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent?.trim()).join('|'));

  it.each([
    ['groups ending inside a stretch', [3, 250, 1, 321, 2]],
    ['one group longer than many stretches', [1234]],
    ['groups ending on a stretch', [200, 250, 250]],
  ])(
    'keeps every row once and in order, with each group head and foot, over %s',
    async (_, sizes) => {
      let n = 0;
      const groups = sizes.map((size, g) => {
        const rows = Array.from({ length: size }, () => [text(`R${g}`), text(`C${n++}`), money('1.00')]);
        return {
          key: text(`R${g}`),
          rows,
          count: size,
          totals: [{ field: 'amount', summary: 'count' as const, value: { type: 'integer', value: size } as Value }],
          ids: [],
        };
      });
      const run = ran(grouped, [], {
        groups,
        total_rows: n,
        listed_rows: n,
        totals: [{ field: 'amount', summary: 'count', value: { type: 'integer', value: n } as Value }],
      });
      const { container } = render(ReportPages, { ran: run, fields });
      const list = container.querySelector('[data-list]')!;
      expect(cellTexts(list).length).toBeLessThan(n);
      await drawAllForPrint();
      const all = cellTexts(list);
      expect(all).toEqual(groups.flatMap((g) => g.rows.map((r) => `${(r[0] as { value: string }).value}|${(r[1] as { value: string }).value}|1.00`)));
      // Each group is headed once and totalled once, in order; the report totals come once, at the foot.
      const heads = [...list.querySelectorAll('tbody th')].map((th) => th.textContent?.replace(/\s+/g, ' ').trim().split(' —')[0]);
      expect(heads).toEqual(groups.map((_, g) => `Region: R${g}`));
      expect([...list.querySelectorAll('[data-group-totals]')].map((td) => td.textContent?.trim())).toEqual(
        sizes.map((s) => `Count of Amount: ${s.toLocaleString('en')}`),
      );
      expect(list.querySelectorAll('tfoot [data-report-totals]')).toHaveLength(1);
      // What was not in view is drawn for the print only: hidden on screen, shown when printed.
      const aside = [...list.querySelectorAll('tbody[data-print-only]')];
      expect(aside.length).toBeGreaterThan(0);
      for (const body of aside) expect(body.className).toContain('hidden print:table-row-group');
      expect(cellTexts(list).length - aside.reduce((sum, b) => sum + b.querySelectorAll('[data-row]').length, 0)).toBeLessThan(n);
      // The print itself then finds everything drawn, and draws nothing again.
      const drawnRows = [...list.querySelectorAll('[data-row]')];
      window.dispatchEvent(new Event('beforeprint'));
      const after = [...list.querySelectorAll('[data-row]')];
      expect(after.length === drawnRows.length && after.every((row, i) => row === drawnRows[i])).toBe(true);
    },
    60_000,
  );
});

describe('a certificate reading a field through a relationship', () => {
  afterEach(() => {
    relationships.reset();
    schema.reset();
    resetHost();
  });

  it('shows the related value as its field says, labelled with the far table', async () => {
    relationships.reset();
    const customers = tableDef({
      ident: 'customers',
      display_name: 'Customers',
      fields: [{ ident: 'credit', display_name: 'Credit', field_type: { kind: 'decimal', scale: 2 } }],
    });
    fakeHost({
      list_relationships: () => ({
        response: 'relationships',
        data: [
          {
            name: 'Bought by',
            from: { table: 'sales', fields: ['customer'] },
            to: { table: 'customers', fields: ['_id'] },
            from_table_name: 'Sales',
            to_table_name: 'Customers',
            from_field_names: ['Customer'],
            to_field_names: ['Record number'],
            to_many: 'one',
            from_many: 'several',
          },
        ],
      }),
      describe_table: () => ({ response: 'table', data: customers }),
      related_rows: () => ({
        response: 'rows',
        data: rowPage({ columns: ['credit'], rows: [{ id: 4, version: 1, values: [money('5')] }], offset: 0, total: 1, table_total: 1 }),
      }),
    });
    const layout = newReport('Certificates', 'certificate', 'sales', fields, t).layout as Extract<Layout, { layout: 'certificate' }>;
    const form = {
      ...layout.form,
      items: [
        {
          item: 'field',
          field: 'credit',
          via: 'Bought by',
          at: { x: 2, y: 2, w: 30, h: 2 },
          label: null,
          label_at: 'above',
          style_name: null,
          read_only: false,
          label_width: 'third',
        },
      ],
    } as never;
    const { container } = render(ReportPages, { ran: ran({ ...layout, form }, [rows[0]!]), fields });
    await vi.waitFor(() => expect(container.textContent).toContain('5.00'));
    expect(container.textContent).toContain('Customers › Credit');
  });
});
