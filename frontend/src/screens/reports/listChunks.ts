// How the rows of a long list are cut into the small tables it is drawn in.

/** Rows in each small table of a list. */
export const rowsPerTable = 100;

/** [start, end) of each piece of `count` items cut `size` at a time, in order; none for no items. */
export function chunksOf(count: number, size: number): Array<[number, number]> {
  const step = Math.max(1, Math.floor(size));
  const out: Array<[number, number]> = [];
  for (let start = 0; start < count; start += step) out.push([start, Math.min(count, start + step)]);
  return out;
}
