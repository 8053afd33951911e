// Rectangles of a form in grid squares: keeping them on the sheet, lining them up, sizing them to text.
import type { Item, LabelAt, Rect, Whole } from '../../engine/generated/commands';

/** One square on screen, in pixels at text size 100%. */
export const squarePx = 8;
export const leastWidth = 24;
export const mostWidth = 400;
export const mostHeight = 400;
export const newFormWidth = 96;
/** The standard value text, in pixels. */
export const standardTextPx = 14;
const labelRatio = 12 / 14;
const lineRatio = 1.25 / 0.875;
const boxPaddingPx = 14;
const pxPerPt = 4 / 3;

export type LabelWidth = 'third' | 'fit' | { cells: Whole };

const within = (n: number, least: number, most: number) => Math.min(Math.max(n, least), most);

/** An item's rectangle pulled onto a sheet of that width. */
export function clampRect(r: Rect, width: number): Rect {
  const w = within(Math.round(r.w), 2, width);
  const h = within(Math.round(r.h), 2, mostHeight);
  const x = within(Math.round(r.x), 0, width - w);
  const y = Math.max(Math.round(r.y), 0);
  return { x, y, w, h };
}

/** The move of a group limited so that none of it leaves the sheet; the items keep their places to each other. */
export function groupMove(rects: readonly Rect[], dx: number, dy: number, width: number): { dx: number; dy: number } {
  if (rects.length === 0) return { dx: 0, dy: 0 };
  const left = Math.min(...rects.map((r) => r.x));
  const right = Math.max(...rects.map((r) => r.x + r.w));
  const top = Math.min(...rects.map((r) => r.y));
  return { dx: Math.round(within(dx, -left, width - right)), dy: Math.round(Math.max(dy, -top)) };
}

export type Alignment = 'left' | 'right' | 'top' | 'bottom' | 'centreX' | 'centreY';

export function align(rects: readonly Rect[], how: Alignment, width: number): Rect[] {
  if (rects.length < 2) return rects.map((r) => ({ ...r }));
  const least = (f: (r: Rect) => number) => Math.min(...rects.map(f));
  const most = (f: (r: Rect) => number) => Math.max(...rects.map(f));
  const placed = rects.map((r): Rect => {
    switch (how) {
      case 'left':
        return { ...r, x: least((q) => q.x) };
      case 'right':
        return { ...r, x: most((q) => q.x + q.w) - r.w };
      case 'top':
        return { ...r, y: least((q) => q.y) };
      case 'bottom':
        return { ...r, y: most((q) => q.y + q.h) - r.h };
      case 'centreX': {
        const mid = (least((q) => q.x) + most((q) => q.x + q.w)) / 2;
        return { ...r, x: Math.round(mid - r.w / 2) };
      }
      case 'centreY': {
        const mid = (least((q) => q.y) + most((q) => q.y + q.h)) / 2;
        return { ...r, y: Math.round(mid - r.h / 2) };
      }
    }
  });
  return placed.map((r) => clampRect(r, width));
}

export type Sameness = 'width' | 'height' | 'size';

/** Copies the size of the first item chosen (the first rectangle) onto the others. */
export function makeSame(rects: readonly Rect[], what: Sameness, width: number): Rect[] {
  if (rects.length < 2) return rects.map((r) => ({ ...r }));
  const first = rects[0]!;
  return rects.map((r) => clampRect({ ...r, w: what === 'height' ? r.w : first.w, h: what === 'width' ? r.h : first.h }, width));
}

export type Along = 'across' | 'down';

/**
 * Spreads three or more items so the gaps between them are equal; the first and last stay. The
 * rectangles come in the order they were chosen, which breaks ties of position.
 */
export function spaceEvenly(rects: readonly Rect[], along: Along, width: number): Rect[] {
  const out = rects.map((r) => ({ ...r }));
  if (rects.length < 3) return out;
  const start = (r: Rect) => (along === 'across' ? r.x : r.y);
  const size = (r: Rect) => (along === 'across' ? r.w : r.h);
  const order = rects.map((_, i) => i).sort((a, b) => start(rects[a]!) - start(rects[b]!) || a - b);
  const first = rects[order[0]!]!;
  const last = rects[order[order.length - 1]!]!;
  const free = start(last) + size(last) - start(first) - rects.reduce((sum, r) => sum + size(r), 0);
  const gaps = order.length - 1;
  const gap = Math.max(Math.floor(free / gaps), 0);
  let remainder = Math.max(free - gap * gaps, 0);
  let at = start(first) + size(first);
  for (const index of order.slice(1, -1)) {
    const extra = remainder > 0 ? 1 : 0;
    remainder -= extra;
    const next = Math.max(at + gap + extra, 0);
    const r = out[index]!;
    if (along === 'across') r.x = next;
    else r.y = next;
    out[index] = clampRect(r, width);
    at = next + size(r);
  }
  return out;
}

/** The index of the item whose right edge is furthest right (the first of equal ones), or -1. */
export function rightmost(rects: readonly Rect[]): number {
  let found = -1;
  rects.forEach((r, i) => {
    if (found < 0 || r.x + r.w > rects[found]!.x + rects[found]!.w) found = i;
  });
  return found;
}

export function narrowest(rects: readonly Rect[]): number {
  const i = rightmost(rects);
  return i < 0 ? leastWidth : Math.max(leastWidth, rects[i]!.x + rects[i]!.w);
}

export type WidthStop = { why: 'most' } | { why: 'least' } | { why: 'item'; index: number; edge: number };

/** The width a request gives, and why it stopped short of the request, if it did. */
export function setWidth(requested: number, rects: readonly Rect[]): { width: number; stop: WidthStop | null } {
  const n = Math.round(requested);
  if (n > mostWidth) return { width: mostWidth, stop: { why: 'most' } };
  const index = rightmost(rects);
  const edge = index < 0 ? 0 : rects[index]!.x + rects[index]!.w;
  if (n < edge && edge > leastWidth) return { width: edge, stop: { why: 'item', index, edge } };
  if (n < leastWidth) return { width: leastWidth, stop: { why: 'least' } };
  return { width: n, stop: null };
}

/** The size in pixels of value text wearing a style of that many points (the standard size without one). */
export function textPx(sizePt: number | null | undefined): number {
  return sizePt ? sizePt * pxPerPt : standardTextPx;
}

/** The height of a label line above a value of that size, in pixels. */
export function labelLinePx(valuePx: number): number {
  return valuePx * labelRatio * pxPerPt;
}

/** The label line's height in whole squares. */
export function labelLineSquares(valuePx: number): number {
  return Math.ceil(labelLinePx(valuePx) / squarePx);
}

/** The least height in squares a field of that text size needs to show its label and one line. */
export function minimalFieldHeight(valuePx: number, labelAt: LabelAt): number {
  const label = labelLinePx(valuePx);
  const box = boxPaddingPx + valuePx * lineRatio;
  const needed = labelAt === 'above' ? label + box : labelAt === 'left' ? Math.max(label, box) : box;
  return Math.max(2, Math.ceil(needed / squarePx));
}

/** How many lines of value text a box of that height holds. */
export function linesInBox(h: number, valuePx: number, labelAt: LabelAt): number {
  const label = labelAt === 'above' ? labelLinePx(valuePx) : 0;
  return Math.max(1, Math.floor((h * squarePx - label - boxPaddingPx) / (valuePx * lineRatio)));
}

/** Measures a text's drawn width in pixels at a size; injected so the rules can be tested without fonts. */
export type Measure = (text: string, px: number) => number;

/** Rough text widths, for where the page has no fonts to measure with. */
export const roughMeasure: Measure = (text, px) => text.length * px * 0.55;

/** The drawn width in squares of a left label: a third plus one, its words plus two spaces (at most half), or a count. */
export function leftLabelSquares(labelWidth: LabelWidth, itemW: number, words: string, valuePx: number, measure: Measure): number {
  if (labelWidth === 'third') return Math.floor(itemW / 3) + 1;
  if (labelWidth === 'fit') {
    const px = labelRatio * valuePx;
    const fit = Math.ceil((measure(words, px) + 2 * measure(' ', px)) / squarePx);
    return Math.max(1, Math.min(fit, Math.floor(itemW / 2)));
  }
  return Math.max(1, Math.round(Number(labelWidth.cells)));
}

/**
 * Keeps the value box where it is when a left label's width changes from `before` to `after` squares:
 * a shrinking label moves the left edge right; a growing one takes room from the left, up to the
 * nearest item on the same rows (one square of gap, never left of square 1), then from the right.
 */
export function keepBox(r: Rect, before: number, after: number, others: readonly Rect[], width: number): Rect {
  const k = after - before;
  if (k === 0) return { ...r };
  if (k < 0) {
    const shrink = Math.min(-k, r.w - 2);
    return { ...r, x: r.x + shrink, w: r.w - shrink };
  }
  const sameRows = others.filter((o) => o.y < r.y + r.h && r.y < o.y + o.h);
  const leftWall = Math.max(1, ...sameRows.filter((o) => o.x + o.w <= r.x).map((o) => o.x + o.w + 1));
  const fromLeft = Math.max(0, Math.min(k, r.x - leftWall));
  const rightWall = Math.min(width, ...sameRows.filter((o) => o.x >= r.x + r.w).map((o) => o.x - 1));
  const fromRight = Math.max(0, Math.min(k - fromLeft, rightWall - (r.x + r.w)));
  const grown = { ...r, x: r.x - fromLeft, w: Math.max(r.w + fromLeft + fromRight, k + 2) };
  return clampRect(grown, width);
}

/** Where the label line goes when it moves between above and left: into or out of the box. */
export function moveLabelLine(r: Rect, from: LabelAt, to: LabelAt, valuePx: number): Rect {
  const line = labelLineSquares(valuePx);
  let next = { ...r };
  if (from === 'above' && to === 'left') next = { ...r, y: r.y + line, h: Math.max(2, r.h - line) };
  else if (from === 'left' && to === 'above') next = { ...r, y: Math.max(0, r.y - line), h: r.h + line };
  return { ...next, h: Math.min(mostHeight, Math.max(next.h, minimalFieldHeight(valuePx, to))) };
}

/** Reading order: by row, then by column. */
export function readingOrder(rects: readonly Rect[]): number[] {
  return rects.map((_, i) => i).sort((a, b) => rects[a]!.y - rects[b]!.y || rects[a]!.x - rects[b]!.x || a - b);
}

export function overlaps(a: Rect, b: Rect): boolean {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

/** The scale and direction a form prints at on paper of that width in millimetres. */
export function printScale(rects: readonly Rect[], height: number, paperMm: number): { scale: number; across: boolean } {
  const i = rightmost(rects);
  const drawn = (i < 0 ? 0 : rects[i]!.x + rects[i]!.w) * squarePx;
  const paper = (paperMm * 96) / 25.4;
  const scale = drawn > paper ? paper / drawn : 1;
  const across = drawn > paper && drawn >= 768 && drawn > height * squarePx;
  return { scale, across };
}

/** The sheet's height in squares: the lowest item's bottom and twelve, at least sixty. */
export function sheetHeight(items: readonly Item[]): number {
  return Math.max(60, ...items.map((item) => item.at.y + item.at.h + 12));
}

/** Where a new item goes without a drop: three squares in, one square below the lowest item, never above row 2. */
export function firstFreeRow(items: readonly Item[]): number {
  return Math.max(2, ...items.map((item) => item.at.y + item.at.h + 1));
}

/** The height a form is drawn at to show records: its lowest item and two squares, at least twenty. */
export function formCanvasHeight(items: readonly Item[]): number {
  return Math.max(20, ...items.map((item) => item.at.y + item.at.h + 2));
}

/** The form view's height: as drawn for records, and six squares more when a panel of related records reaches
 * within four of the lowest bottom, so the panel's own bar below its rows is not cut off. */
export function formViewHeight(items: readonly Item[]): number {
  const lowest = Math.max(0, ...items.map((item) => item.at.y + item.at.h));
  const nearBottom = items.some((item) => item.item === 'related' && item.at.y + item.at.h >= lowest - 4);
  return Math.max(20, lowest + 2 + (nearBottom ? 6 : 0));
}
