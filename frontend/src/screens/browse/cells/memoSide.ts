/** How far a floating memo editor reaches from the edge of its cell, in pixels. */
export const memoReach = 288;

/** The horizontal extent of an element on the page. */
export interface Span {
  left: number;
  right: number;
}

/**
 * Whether a floating memo editor in a panel is held at the cell's right edge (and grows to the left): only when
 * growing to the right would pass the panel's right edge and growing to the left stays inside the panel.
 */
export function memoFromRight(cell: Span, panel: Span, reach = memoReach): boolean {
  return cell.left + reach > panel.right && cell.right - reach >= panel.left;
}
