// The paper a report prints on: its size in millimetres and screen pixels, the page rule handed to the
// printer, the places of labels on a sheet, the stationery presets and the text sizes of a report.
import type { LabelSheet, Page, Paper, Report } from '../../wire/generated/commands';

/** Screen pixels per millimetre at 96 px to the inch. */
export const pxPerMm = 96 / 25.4;

const papers: Record<Paper, { w: number; h: number; css: string }> = {
  a4: { w: 210, h: 297, css: 'A4' },
  letter: { w: 215.9, h: 279.4, css: 'letter' },
  legal: { w: 215.9, h: 355.6, css: 'legal' },
};

function paperOf(name: string): { w: number; h: number; css: string } {
  return papers[name as Paper] ?? papers.a4;
}

/** The sheet's width and height in mm as it lies: an unknown paper counts as A4, on its side swaps them. */
export function paperMm(page: Pick<Page, 'paper' | 'orientation'>): { w: number; h: number } {
  const { w, h } = paperOf(page.paper);
  return page.orientation === 'landscape' ? { w: h, h: w } : { w, h };
}

export function mmToPx(mm: number): number {
  return mm * pxPerMm;
}

/** The width and height inside the margins, in px. */
export function innerPx(page: Page): { w: number; h: number } {
  const { w, h } = paperMm(page);
  const margin = Math.max(0, page.margin_mm || 0);
  return { w: mmToPx(Math.max(0, w - 2 * margin)), h: mmToPx(Math.max(0, h - 2 * margin)) };
}

/** What the window's print operation is handed: the paper, its orientation and the margin in mm. */
export interface PrintSetup {
  paper: Paper;
  orientation: 'portrait' | 'landscape';
  margin: number;
}

/** The page setup a report prints with: an unknown paper is A4, and a sheet of labels has no margin. */
export function printSetup(report: Pick<Report, 'page' | 'layout'>): PrintSetup {
  return {
    paper: report.page.paper in papers ? report.page.paper : 'a4',
    orientation: report.page.orientation === 'landscape' ? 'landscape' : 'portrait',
    margin: report.layout.layout === 'labels' ? 0 : Math.max(0, report.page.margin_mm || 0),
  };
}

/** The print rule of a report: its paper and orientation, no margin for a sheet of labels. */
export function pageRule(report: Pick<Report, 'page' | 'layout'>): string {
  const setup = printSetup(report);
  return `@page { size: ${papers[setup.paper].css} ${setup.orientation}; margin: ${setup.margin}mm; }`;
}

/** How far a sheet is drawn smaller to fit its holder: 1 when it fits or at actual size. */
export function sheetScale(holderPx: number, sheetWidthMm: number, actualSize: boolean): number {
  const sheet = mmToPx(sheetWidthMm);
  if (actualSize || holderPx <= 0 || holderPx >= sheet) return 1;
  return holderPx / sheet;
}

/** A label's place on its sheet, in mm from the sheet's top left corner. */
export function labelPlace(sheet: LabelSheet, row: number, column: number): { left: number; top: number } {
  return {
    left: round2(sheet.margin_left_mm + column * (sheet.label_w_mm + sheet.gap_x_mm)),
    top: round2(sheet.margin_top_mm + row * (sheet.label_h_mm + sheet.gap_y_mm)),
  };
}

const round2 = (n: number) => Math.round(n * 100) / 100;

/** The record (from 0) printed on a sheet's label, by the fill order. */
export function labelRecord(sheet: LabelSheet, sheetNo: number, row: number, column: number): number {
  const perSheet = sheet.columns * sheet.rows;
  const within = sheet.order === 'down' ? column * sheet.rows + row : row * sheet.columns + column;
  return sheetNo * perSheet + within;
}

export function labelSheetCount(sheet: LabelSheet, records: number): number {
  const perSheet = Math.max(1, sheet.columns * sheet.rows);
  return Math.ceil(records / perSheet);
}

export type PresetKey = 'letter3x10' | 'letter2x5' | 'a4x3x7' | 'a4x2x7';

export interface LabelPreset {
  key: PresetKey;
  paper: Paper;
  sheet: Omit<LabelSheet, 'order'>;
}

export const labelPresets: LabelPreset[] = [
  {
    key: 'letter3x10',
    paper: 'letter',
    sheet: { columns: 3, rows: 10, label_w_mm: 66.7, label_h_mm: 25.4, margin_top_mm: 12.7, margin_left_mm: 4.8, gap_x_mm: 3.2, gap_y_mm: 0 },
  },
  {
    key: 'letter2x5',
    paper: 'letter',
    sheet: { columns: 2, rows: 5, label_w_mm: 101.6, label_h_mm: 50.8, margin_top_mm: 12.7, margin_left_mm: 4.8, gap_x_mm: 4.8, gap_y_mm: 0 },
  },
  {
    key: 'a4x3x7',
    paper: 'a4',
    sheet: { columns: 3, rows: 7, label_w_mm: 63.5, label_h_mm: 38.1, margin_top_mm: 15.1, margin_left_mm: 7.2, gap_x_mm: 2.5, gap_y_mm: 0 },
  },
  {
    key: 'a4x2x7',
    paper: 'a4',
    sheet: { columns: 2, rows: 7, label_w_mm: 99.1, label_h_mm: 38.1, margin_top_mm: 15.1, margin_left_mm: 4.6, gap_x_mm: 2.5, gap_y_mm: 0 },
  },
];

export const labelPresetKeys = labelPresets.map((p) => `reports.presets.${p.key}`);

const mmKeys = ['label_w_mm', 'label_h_mm', 'margin_top_mm', 'margin_left_mm', 'gap_x_mm', 'gap_y_mm'] as const;

/** The preset a sheet shows as: the same columns and rows, every measure within 0.05 mm; else null. */
export function presetOf(sheet: LabelSheet): PresetKey | null {
  const match = labelPresets.find(
    (p) => p.sheet.columns === sheet.columns && p.sheet.rows === sheet.rows && mmKeys.every((k) => Math.abs(p.sheet[k] - sheet[k]) <= 0.05 + 1e-9),
  );
  return match?.key ?? null;
}

/** The text sizes offered for a report, in points. */
export const textSizes = [7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24];

/** The standard body size of a layout in px: 14 for a letter, 12 for the others. */
export function standardPx(layout: string): number {
  return layout === 'letter' ? 14 : 12;
}

/** The report's text scale: its size against the standard, or null when the styles decide. */
export function textScale(report: Pick<Report, 'text_pt' | 'layout'>): number | null {
  if (report.text_pt === null || report.text_pt === undefined || report.layout.layout === 'certificate') return null;
  return report.text_pt / (standardPx(report.layout.layout) * 0.75);
}

/** An element's size: its standard px scaled to points, or the standard px when the report has no scale. */
export function sizeOf(standard: number, scale: number | null): string {
  if (scale === null) return `${standard}px`;
  return `${Math.round(standard * 0.75 * scale * 100) / 100}pt`;
}
