// How far the area around the sheet scrolls by itself while a drag nears one of its edges.

/** Within this many pixels of an edge the area scrolls. */
export const edgeZone = 48;
/** How often the area scrolls while the pointer stays near an edge, in milliseconds. */
export const edgeTick = 16;

export interface Point {
  x: number;
  y: number;
}

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** Pixels for one tick at `d` pixels from the edge: faster the nearer it is, never less than 2. */
const stepAt = (d: number) => Math.max(2, Math.round(20 * (1 - Math.max(0, d) / edgeZone) ** 2));

function along(at: number, start: number, low: number, high: number): number {
  if (at - low < edgeZone && at < start) return -stepAt(at - low);
  if (high - at < edgeZone && at > start) return stepAt(high - at);
  return 0;
}

/**
 * The scroll of one tick: towards an edge the pointer is near and has moved towards since the drag began,
 * on each axis; 0 where it is not.
 */
export function edgeScroll(at: Point, start: Point, box: Box): Point {
  return { x: along(at.x, start.x, box.left, box.right), y: along(at.y, start.y, box.top, box.bottom) };
}
