import { describe, expect, it } from 'vitest';
import type { LabelSheet, Report } from '../../wire/generated/commands';
import {
  labelPlace,
  labelPresets,
  labelRecord,
  labelSheetCount,
  mmToPx,
  pageRule,
  paperMm,
  printSetup,
  presetOf,
  sheetScale,
  sizeOf,
  textScale,
} from './paper';

describe('paper', () => {
  it.each([
    ['a4', 'portrait', 210, 297],
    ['letter', 'portrait', 215.9, 279.4],
    ['legal', 'portrait', 215.9, 355.6],
    ['a4', 'landscape', 297, 210],
    ['tabloid', 'portrait', 210, 297],
  ] as const)('%s %s is %s × %s mm', (paper, orientation, w, h) => {
    expect(paperMm({ paper: paper as 'a4', orientation })).toEqual({ w, h });
  });

  it.each([
    [210, 793.7],
    [215.9, 816],
    [355.6, 1344],
  ])('%s mm is %s px at 96 to the inch', (mm, px) => {
    expect(mmToPx(mm)).toBeCloseTo(px, 1);
  });

  it.each([
    [400, 210, false, 400 / mmToPx(210)],
    [1200, 210, false, 1],
    [400, 210, true, 1],
    [0, 210, false, 1],
  ])('a %s px holder draws a %s mm sheet (actual size %s) at %s', (holder, mm, actual, scale) => {
    expect(sheetScale(holder, mm, actual)).toBeCloseTo(scale, 6);
  });

  it.each([
    [{ paper: 'a4', orientation: 'portrait', margin_mm: 15 }, 'list', '@page { size: A4 portrait; margin: 15mm; }'],
    [{ paper: 'letter', orientation: 'landscape', margin_mm: 20 }, 'crosstab', '@page { size: letter landscape; margin: 20mm; }'],
    [{ paper: 'letter', orientation: 'portrait', margin_mm: 12 }, 'labels', '@page { size: letter portrait; margin: 0mm; }'],
  ] as const)('the page rule of %j for a %s', (page, layout, rule) => {
    expect(pageRule({ page, layout: { layout } as Report['layout'] })).toBe(rule);
  });

  it.each([
    [{ paper: 'a4', orientation: 'portrait', margin_mm: 15 }, 'list', { paper: 'a4', orientation: 'portrait', margin: 15 }],
    [{ paper: 'legal', orientation: 'landscape', margin_mm: 25 }, 'letter', { paper: 'legal', orientation: 'landscape', margin: 25 }],
    [{ paper: 'letter', orientation: 'portrait', margin_mm: 12 }, 'labels', { paper: 'letter', orientation: 'portrait', margin: 0 }],
    [{ paper: 'a3', orientation: 'portrait', margin_mm: -4 }, 'chart', { paper: 'a4', orientation: 'portrait', margin: 0 }],
  ] as const)('the window prints %j of a %s with %j', (page, layout, setup) => {
    expect(printSetup({ page: page as Report['page'], layout: { layout } as Report['layout'] })).toEqual(setup);
  });
});

describe('labels', () => {
  const letter3x10: LabelSheet = { ...labelPresets[0]!.sheet, order: 'across' };

  it('places column 3, row 10 of the 3 × 10 letter sheet at 144.6 mm across and 241.3 mm down', () => {
    expect(labelPlace(letter3x10, 9, 2)).toEqual({ left: 144.6, top: 241.3 });
  });

  it.each([
    ['across', 0, 0, 0, 0],
    ['across', 0, 0, 1, 1],
    ['across', 0, 1, 0, 3],
    ['down', 0, 1, 0, 1],
    ['down', 0, 0, 1, 10],
    ['down', 1, 0, 0, 30],
  ] as const)('filling %s, sheet %s row %s column %s holds record %s', (order, sheet, row, column, record) => {
    expect(labelRecord({ ...letter3x10, order }, sheet, row, column)).toBe(record);
  });

  it.each([
    [0, 0],
    [1, 1],
    [30, 1],
    [31, 2],
  ])('%s records take %s sheets of 30', (records, sheets) => {
    expect(labelSheetCount(letter3x10, records)).toBe(sheets);
  });

  it.each([
    [{}, 'letter3x10'],
    [{ label_w_mm: 66.75, margin_left_mm: 4.75 }, 'letter3x10'],
    [{ label_w_mm: 66.76 }, null],
    [{ rows: 9 }, null],
    [{ columns: 2, rows: 7, label_w_mm: 99.1, label_h_mm: 38.1, margin_top_mm: 15.1, margin_left_mm: 4.6, gap_x_mm: 2.5 }, 'a4x2x7'],
  ] as const)('a sheet changed by %j shows as %s', (change, preset) => {
    expect(presetOf({ ...letter3x10, ...change })).toBe(preset);
  });
});

describe('text sizes', () => {
  const report = (layout: string, text_pt: number | null) => ({ layout: { layout } as Report['layout'], text_pt });

  it('a list at 12 pt sets its title at 18 pt and its body at 12 pt', () => {
    const scale = textScale(report('list', 12));
    expect(sizeOf(18, scale)).toBe('18pt');
    expect(sizeOf(12, scale)).toBe('12pt');
  });

  it.each([
    ['list', null, null],
    ['certificate', 12, null],
    ['letter', 10.5, 1],
    ['labels', 9, 1],
  ] as const)('a %s at %s pt has the scale %s', (layout, pt, scale) => {
    expect(textScale(report(layout, pt))).toBe(scale);
  });
});
