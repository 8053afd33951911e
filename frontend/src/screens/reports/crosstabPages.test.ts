import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import type { FieldDef, Value } from '../../wire/protocol';
import type { Page } from '../../wire/generated/commands';
import { t } from '../../i18n';
import type { CrosstabTexts, CrosstabView } from '../webpage/crosstabView';
import { cutCrosstabPages } from './crosstabPages';
import { estimateWidth } from './measureText';

const field = (ident: string): FieldDef => ({ ident, display_name: ident, field_type: { kind: 'text' } }) as unknown as FieldDef;
const text = (value: string): Value => ({ type: 'text', value });
const n = (value: number): Value => ({ type: 'integer', value });

const texts: CrosstabTexts = {
  locale: 'en',
  key: (v) => (v && v.type !== 'null' ? String((v as { value: unknown }).value) : 'none'),
  subtotal: (v) => `Total for ${v && v.type !== 'null' ? String((v as { value: unknown }).value) : 'none'}`,
  total: () => 'Total',
  average: () => 'Average',
  totalFigure: (v) => String((v as { value: unknown }).value ?? ''),
};

/** A crosstab of `groups` outer columns across, each with `inner` inner columns and a subtotal column. */
function view(options: { across?: [string, number][]; rows?: number; subtotalEvery?: number; right?: ('total' | 'average')[] }): CrosstabView {
  const groups = options.across ?? [['A', 2]];
  const twoLevels = groups.some(([, inner]) => inner > 0);
  const columns: Value[][] = twoLevels
    ? groups.flatMap(([outer, inner]) => [...Array.from({ length: inner }, (_, i) => [text(outer), text(`${outer}${i} long column heading`)]), [text(outer)]])
    : groups.map(([outer]) => [text(outer)]);
  const rows: CrosstabView['rows'] = [];
  const every = options.subtotalEvery ?? 0;
  for (let r = 0; r < (options.rows ?? 3); r++) {
    const outer = every ? `g${Math.floor(r / every)}` : `r${r}`;
    rows.push({ keys: every ? [text(outer), text(`row ${r}`)] : [text(outer)], cells: columns.map(() => n(1000 + r)), total: n(99999), averages: [] });
    if (every && (r + 1) % every === 0) rows.push({ keys: [text(outer)], cells: columns.map(() => n(5000)), total: n(99999), averages: [] });
  }
  return {
    down: every ? [field('down outer'), field('down inner')] : [field('down')],
    across: twoLevels ? [field('across outer'), field('across inner')] : [field('across')],
    columns,
    rows,
    columnTotals: columns.map(() => n(123456)),
    grandTotal: n(1234567),
    totals: [{ ident: 'x', summary: 'count', field: field('x'), label: null, shade: null }],
    more: [],
    right: options.right ?? ['total'],
    sideBySide: false,
    rowShade: null,
    averages: [],
    allColumns: 0,
    averageColumns: 0,
    averageBlankLeftOut: false,
    averageLabel: null,
  };
}

const a4: Page = { paper: 'a4', orientation: 'portrait', margin_mm: 15 };
const cut = (v: CrosstabView, page: Page = a4) =>
  cutCrosstabPages(v, { page, scale: 1, asksQuestions: false, measure: (s, bold) => estimateWidth(s, 12, bold), texts, translate: t });
const outerOf = (v: CrosstabView, c: number) => (c < v.columns.length ? (v.columns[c]![0] as { value: string }).value : 'right');

describe('cutting a crosstab into pages', () => {
  it('a small crosstab is one page of every row and column', () => {
    const v = view({
      across: [
        ['A', 0],
        ['B', 0],
      ],
      rows: 3,
    });
    const pages = cut(v);
    expect(pages).toHaveLength(1);
    expect(pages[0]!.rows).toEqual([0, 1, 2, 3]);
    expect(pages[0]!.columns).toEqual([0, 1, 2]);
    expect(pages[0]!.widths).toHaveLength(3);
  });

  it('keeps the columns of one outer group on one page when they fit, and counts pages across then down', () => {
    const v = view({
      across: [
        ['A', 3],
        ['B', 3],
        ['C', 3],
        ['D', 3],
      ],
      rows: 2,
    });
    const pages = cut(v);
    expect(pages.length).toBeGreaterThan(1);
    for (const page of pages) {
      const outers = new Set(page.columns.filter((c) => c < v.columns.length).map((c) => outerOf(v, c)));
      for (const outer of outers) {
        const all = v.columns.map((_, c) => c).filter((c) => outerOf(v, c) === outer);
        expect(all.every((c) => page.columns.includes(c))).toBe(true);
      }
    }
    expect(pages.flatMap((p) => p.columns)).toEqual(v.columns.map((_, c) => c).concat(v.columns.length));
  });

  it('cuts an outer group that alone is wider than a page', () => {
    const v = view({ across: [['A', 14]], rows: 2 });
    const pages = cut(v);
    expect(pages.length).toBeGreaterThan(1);
    expect(pages.flatMap((p) => p.columns)).toEqual(v.columns.map((_, c) => c).concat(v.columns.length));
  });

  it('moves a subtotal row to the next page together with the last row before it', () => {
    const v = view({ across: [['A', 0]], rows: 90, subtotalEvery: 3 });
    const pages = cut(v);
    expect(pages.length).toBeGreaterThan(1);
    const subtotal = (row: number) => row < v.rows.length && v.rows[row]!.keys.length < v.down.length;
    for (const page of pages.slice(1)) expect(subtotal(page.rows[0]!)).toBe(false);
    expect(pages.flatMap((p) => p.rows)).toEqual(v.rows.map((_, r) => r).concat(v.rows.length));
  });

  it('keeps the side within 45 % of the width inside the margins', () => {
    const v = view({ across: [['A', 0]], rows: 2 });
    v.rows[0]!.keys = [text('a very long key down the side '.repeat(6))];
    const [page] = cut(v);
    const inside = ((210 - 30) * 96) / 25.4;
    expect(page!.sideWidths.reduce((a, b) => a + b, 0)).toBeCloseTo(inside * 0.45, 3);
  });

  it('never gives fewer pages as rows grow', () => {
    fc.assert(
      fc.property(fc.integer({ min: 1, max: 150 }), fc.integer({ min: 0, max: 60 }), fc.integer({ min: 1, max: 8 }), (rows, more, groups) => {
        const across = Array.from({ length: groups }, (_, i): [string, number] => [`G${i}`, 2]);
        return cut(view({ across, rows: rows + more })).length >= cut(view({ across, rows })).length;
      }),
      { numRuns: 60 },
    );
  });
});
