// Column widths from the pointer and from what a column shows: a drag measured in page pixels, and a fit.
import type { FieldDef } from '../../../wire/protocol';

/** The width a drag gives: the starting width plus the pointer's movement, which the page's zoom magnifies. */
export function draggedWidth(start: number, movedBy: number, zoom: number): number {
  return start + movedBy / (zoom > 0 && Number.isFinite(zoom) ? zoom : 1);
}

/**
 * The width of an element's contents with its left and right padding and border, rounded up, in page pixels.
 * A row of boxes (flex) is as wide as its boxes' contents and the gaps between them, so a cut-off text counts in
 * full; other contents are measured as drawn (magnified by the page's zoom) and the zoom is taken out again.
 */
export function contentWidth(el: Element, zoom: number): number {
  const style = getComputedStyle(el);
  const px = (v: string) => Number.parseFloat(v) || 0;
  const sides = px(style.paddingLeft) + px(style.paddingRight) + px(style.borderLeftWidth) + px(style.borderRightWidth);
  const boxes = [...el.children];
  if (style.display.endsWith('flex') && !style.flexDirection.startsWith('column') && boxes.length > 0) {
    const gaps = px(style.columnGap) * (boxes.length - 1);
    return Math.ceil(boxes.reduce((sum, box) => sum + contentWidth(box, zoom), 0) + gaps + sides);
  }
  const range = el.ownerDocument.createRange();
  range.selectNodeContents(el);
  const drawn = typeof range.getBoundingClientRect === 'function' ? range.getBoundingClientRect().width : 0;
  range.detach();
  return Math.ceil(drawn / (zoom > 0 && Number.isFinite(zoom) ? zoom : 1) + sides);
}

/** The sum over the parts of one box, each part's content width plus 4. */
export function partsWidth(parts: readonly number[]): number {
  return parts.reduce((sum, w) => sum + w + 4, 0);
}

/** The fitted width: the largest of the heading's sum and every cell's sum (unclamped; the store clamps). */
export function fittedWidth(heading: readonly number[], cells: readonly (readonly number[])[]): number {
  return cells.reduce((widest, parts) => Math.max(widest, partsWidth(parts)), partsWidth(heading));
}

/** The width a column of that field starts at until what it shows is measured. */
export function typeWidth(field: FieldDef): number {
  switch (field.field_type.kind) {
    case 'memo':
      return 260;
    case 'integer':
    case 'number':
    case 'decimal':
      return 120;
    case 'boolean':
      return 88;
    case 'date':
    case 'time':
      return 128;
    case 'timestamp':
      return 176;
    default:
      return 180;
  }
}
