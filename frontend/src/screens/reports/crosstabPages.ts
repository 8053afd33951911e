// Cutting a crosstab into pages that fit the paper: widths from measured texts, heights from line counts,
// columns kept with their outer group and subtotal rows kept with the rows they total.
import type { Page } from '../../wire/generated/commands';
import type { Translate } from '../../i18n';
import {
  crosstabAcrossHeads,
  crosstabAverageLabel,
  crosstabCellFigures,
  crosstabColumnCount,
  crosstabDownHeads,
  crosstabFigureText,
  crosstabHeadText,
  crosstabNotes,
  crosstabSideBySide,
  crosstabTotalCount,
  crosstabTotalName,
  sameKey,
  type CrosstabTexts,
  type CrosstabView,
} from '../webpage/crosstabView';
import { innerPx } from './paper';
import type { Measure } from './measureText';

export interface CrosstabPagePiece {
  /** Row positions; the position equal to the count of rows is the total row. */
  rows: number[];
  /** Column positions; those past the value columns are the right-hand columns. */
  columns: number[];
  sideWidths: number[];
  widths: number[];
  subWidths: number[][];
}

export interface CutOptions {
  page: Page;
  /** The report's text scale, or 1. */
  scale: number;
  asksQuestions: boolean;
  measure: Measure;
  texts: CrosstabTexts;
  translate: Translate;
}

const range = (n: number) => Array.from({ length: n }, (_, i) => i);
const sum = (list: readonly number[]) => list.reduce((a, b) => a + b, 0);
const pad = 12;

export function cutCrosstabPages(view: CrosstabView, o: CutOptions): CrosstabPagePiece[] {
  const body = 12 * o.scale;
  const line = body * 1.35;
  const inner = innerPx(o.page);
  const availW = inner.w;
  const availH = inner.h * 0.97;
  const firstHeader = 28 * o.scale + (o.asksQuestions ? 3 : 2) * 16 * o.scale + 25;
  const laterHeader = 28 * o.scale + 16 * o.scale + 25;
  const bold = (text: string) => o.measure(text, true) + pad;
  const linesIn = (text: string, space: number, isBold = true) => Math.max(1, Math.ceil(o.measure(text, isBold) / Math.max(1, space - pad)));

  const depth = Math.max(1, view.down.length);
  const rowCount = view.rows.length + 1;
  const allRows = range(rowCount);
  const columnCount = crosstabColumnCount(view);
  const allColumns = range(columnCount);
  const side = crosstabSideBySide(view);
  const figures = crosstabTotalCount(view);
  const names = view.totals.map((t) => crosstabTotalName(t, o.translate));

  // Side widths.
  const sideWidths = range(depth).map((l) => bold(view.down[l]?.display_name ?? ''));
  const sides = crosstabDownHeads(view, allRows);
  for (const cells of sides) {
    for (const cell of cells) {
      const w = bold(crosstabHeadText(view, 'down', cell, o.texts));
      const last = Math.min(depth - 1, cell.level + cell.colspan - 1);
      const spanned = sum(sideWidths.slice(cell.level, last + 1));
      if (w > spanned) sideWidths[last]! += w - spanned;
    }
  }
  for (const field of view.across) {
    const w = bold(field.display_name);
    const all = sum(sideWidths);
    if (w > all) sideWidths[depth - 1]! += w - all;
  }
  const sideSum = sum(sideWidths);
  if (sideSum > availW * 0.45) {
    const k = (availW * 0.45) / sideSum;
    for (let l = 0; l < depth; l++) sideWidths[l] = sideWidths[l]! * k;
  }
  const sideTotal = sum(sideWidths);

  // Column widths.
  const heads = crosstabAcrossHeads(view, allColumns);
  const headOf = new Map<number, string>();
  for (const level of heads)
    for (const cell of level) if (cell.column !== undefined && cell.colspan === 1) headOf.set(cell.column, crosstabHeadText(view, 'across', cell, o.texts));
  const cap = 12 * body;
  const subWidths = allColumns.map((column) => {
    const slots = range(side).map(() => 0);
    for (const row of allRows) {
      const texts = crosstabCellFigures(view, row, column).map((f, i) => crosstabFigureText(view, column, f, i, o.texts));
      texts.forEach((text, i) => {
        const slot = side > 1 ? i : 0;
        slots[slot] = Math.max(slots[slot]!, o.measure(text, true));
      });
    }
    const widths = slots.map((w, i) => (side > 1 ? Math.min(Math.max(w, o.measure(names[i] ?? '', true)), cap) : w) + pad);
    const heading = Math.min(o.measure(headOf.get(column) ?? '', true), cap) + pad;
    const total = sum(widths);
    if (heading > total) widths[widths.length - 1]! += heading - total;
    return widths;
  });
  const widths = subWidths.map((s) => sum(s));

  // Columns into bands.
  const valueCount = view.columns.length;
  const breakAfter = (c: number) => c >= valueCount - 1 || view.across.length <= 1 || !sameKey(view.columns[c + 1]?.[0], view.columns[c]?.[0]);
  const bandW = Math.max(availW - sideTotal, 1);
  const columnBands: number[][] = [];
  let current: number[] = [];
  for (const column of allColumns) {
    const w = widths[column]!;
    if (current.length > 0 && sum(current.map((c) => widths[c]!)) + w > bandW) {
      let cut = current.length - 1;
      for (let p = current.length - 1; p > 0; p--) {
        if (current[p]! < valueCount && breakAfter(current[p]!)) {
          cut = p;
          break;
        }
      }
      let carry = current.slice(cut + 1);
      if (carry.length > 0) {
        let end = carry[0]!;
        while (end < columnCount - 1 && !breakAfter(end)) end++;
        const group = sum(range(end - carry[0]! + 1).map((i) => widths[carry[0]! + i]!));
        if (group > bandW || sum(carry.map((c) => widths[c]!)) + w > bandW) {
          cut = current.length - 1;
          carry = [];
        }
      }
      columnBands.push(current.slice(0, cut + 1));
      current = carry;
    }
    current.push(column);
  }
  if (current.length > 0) columnBands.push(current);
  if (columnBands.length === 0) columnBands.push([]);

  // Heading height: the tallest band's, for every page.
  const notes = crosstabNotes(view, crosstabAverageLabel(view, o.translate), o.translate);
  const headingHeight = Math.max(
    ...columnBands.map((band) => {
      const bandHeads = crosstabAcrossHeads(view, band);
      let h = 0;
      bandHeads.forEach((cells, level) => {
        let lines = linesIn(view.across[level]?.display_name ?? '', sideTotal);
        for (const cell of cells) {
          if (cell.rowspan !== 1) continue;
          const at = band.indexOf(cell.column ?? -1);
          const space = sum(band.slice(at, at + cell.colspan).map((c) => widths[c]!));
          lines = Math.max(lines, linesIn(crosstabHeadText(view, 'across', cell, o.texts), space));
        }
        h += lines * line + 9;
      });
      let nameLines = Math.max(1, ...view.down.map((f, l) => linesIn(f.display_name, sideWidths[l]!)));
      if (side > 1) for (const c of band) names.forEach((n, i) => (nameLines = Math.max(nameLines, linesIn(n, subWidths[c]![i]!))));
      h += nameLines * line + 9;
      if (figures > 1 && side === 1) h += line + 6;
      if (notes !== '') h += linesIn(notes, availW, false) * line + 6;
      return h;
    }),
  );

  // Rows into bands.
  const isSubtotal = (row: number) => row < view.rows.length && view.rows[row]!.keys.length < view.down.length;
  const rowHeight = (row: number) => {
    let lines = side > 1 ? 1 : figures;
    for (const cell of sides[row]!) {
      const last = Math.min(depth - 1, cell.level + cell.colspan - 1);
      const space = sum(sideWidths.slice(cell.level, last + 1));
      lines = Math.max(lines, linesIn(crosstabHeadText(view, 'down', cell, o.texts), space));
    }
    return lines * line + (row === view.rows.length ? 9 : 5);
  };
  const rowBands: number[][] = [];
  let band: number[] = [];
  let used = 0;
  const room = () => availH - (rowBands.length === 0 ? firstHeader : laterHeader) - headingHeight;
  for (const row of allRows) {
    const h = rowHeight(row);
    if (band.length > 0 && used + h > room()) {
      let cut = band.length;
      if (isSubtotal(row)) {
        let p = band.length;
        while (p > 0 && isSubtotal(band[p - 1]!)) p--;
        // Back to just before the last row that is not a subtotal, unless that leaves the band empty.
        if (p - 1 > 0) cut = p - 1;
      }
      rowBands.push(band.slice(0, cut));
      band = band.slice(cut);
      used = sum(band.map(rowHeight));
    }
    band.push(row);
    used += h;
  }
  if (band.length > 0) rowBands.push(band);

  return rowBands.flatMap((rows) =>
    columnBands.map((columns) => ({
      rows,
      columns,
      sideWidths,
      widths: columns.map((c) => widths[c]!),
      subWidths: columns.map((c) => subWidths[c]!),
    })),
  );
}
