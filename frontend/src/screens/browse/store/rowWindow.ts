// The rows a scrolled sheet draws: only those in view plus a few around them, however many records there are.

/** Browsers stop growing an element past about 33 million pixels; the sheet stays well below that. */
export const tallestSheet = 8_000_000;

export interface RowWindow {
  /** Index of the first row drawn. */
  first: number;
  /** Index after the last row drawn (first when none). */
  end: number;
  /** Where the first drawn row sits, in the sheet's own pixels. */
  top: number;
  /** The height the sheet takes. */
  height: number;
}

export interface WindowAsk {
  scrollTop: number;
  viewport: number;
  rowHeight: number;
  count: number;
  overscan?: number;
  tallest?: number;
}

/**
 * The window of rows for a scroll position. When the rows would be taller than `tallest`, the sheet is
 * squeezed to that height and a scroll position stands for a proportional place among all the rows.
 */
export function rowWindow({ scrollTop, viewport, rowHeight, count, overscan = 6, tallest = tallestSheet }: WindowAsk): RowWindow {
  const full = count * rowHeight;
  const height = Math.min(full, tallest);
  if (count <= 0 || rowHeight <= 0) return { first: 0, end: 0, top: 0, height: 0 };
  const view = Math.max(0, viewport);
  const maxScroll = Math.max(0, height - view);
  const scroll = Math.min(Math.max(0, scrollTop), maxScroll);
  // The place among all rows that the top of the view stands for.
  const place = maxScroll === 0 ? scroll : (scroll / maxScroll) * Math.max(0, full - view);
  const firstInView = Math.min(count - 1, Math.floor(place / rowHeight + 1e-6));
  const first = Math.max(0, firstInView - overscan);
  const end = Math.min(count, Math.ceil((place + view) / rowHeight) + overscan);
  const top = scroll - (place - first * rowHeight);
  return { first, end: Math.max(first, end), top, height };
}

/** The scroll position that shows row `index` at the top of the view. */
export function scrollFor(index: number, { viewport, rowHeight, count, tallest = tallestSheet }: Omit<WindowAsk, 'scrollTop'>): number {
  const full = count * rowHeight;
  const height = Math.min(full, tallest);
  const maxScroll = Math.max(0, height - viewport);
  const room = Math.max(0, full - viewport);
  const place = Math.min(Math.max(0, index) * rowHeight, room);
  return room === 0 ? 0 : (place / room) * maxScroll;
}

/** The starts of the pages of `size` records that rows first .. end − 1 lie on. */
export function pagesOf(first: number, end: number, size: number): number[] {
  const out: number[] = [];
  if (end <= first) return out;
  for (let p = Math.floor(first / size) * size; p < end; p += size) out.push(p);
  return out;
}

/**
 * How many drawn rows the sheet keeps for a viewport: enough for any window `rowWindow` gives with the
 * same overscan, so that row i can always sit in slot i mod this count.
 */
export function slotCount(viewport: number, rowHeight: number, overscan = 6): number {
  return Math.ceil(Math.max(0, viewport) / Math.max(1, rowHeight)) + 2 * overscan + 2;
}

/**
 * The rows the sheet draws for a window, listed by slot: always the same number of them (`slots`, or every row
 * when there are fewer), covering the window, with row i in slot i mod that number. A drawn row keeps its slot
 * while the window moves, so scrolling by a few rows refills only the slots whose rows left the view, and a long
 * jump fills the same elements with other records instead of building new ones.
 */
export function rowsBySlot({ first, end }: Pick<RowWindow, 'first' | 'end'>, slots: number, count: number): number[] {
  const size = Math.max(0, Math.min(slots, count));
  if (size === 0 || end <= first) return [];
  // Starting no later than the window and no later than the last full run of `size` rows covers the window,
  // as no window holds more than `slots` rows.
  const start = Math.max(0, Math.min(first, count - size));
  const shift = start % size;
  return Array.from({ length: size }, (_, slot) => start + ((slot - shift + size) % size));
}

/** A slot that draws no row: its record left a short sheet while records after it kept their slots. */
export const vacant = -1;

/**
 * The rows by slot as `rowsBySlot` gives them, moved so that every row whose record was drawn before stays in the
 * slot that drew it: a record (or a new record) keeps its slot, and with it its open editor, when others arrive,
 * leave or are sorted in above it and its place changes. `keys` names the record of each row of `rows` (unique;
 * a row not read yet is named by its place), `before` the record each slot drew (a vacant slot named by none) and
 * `beforeRows` the row. A row whose record was not drawn takes the slot that drew its place before, else its own
 * slot, else any slot left.
 * A sheet of fewer rows than slots has a slot per row, so the slots grow and shrink with its rows: a record that
 * arrives takes a slot left vacant, else the slot added. A record that leaves leaves its slot `vacant` rather than
 * moving a record drawn after it into it, since a slot taken away takes its cells (and an open editor) with it;
 * only vacant slots at the end are taken away, so the slots never outnumber the rows drawn before.
 */
export function keepSlotsByKey(rows: readonly number[], keys: readonly string[], before: readonly string[], beforeRows: readonly number[]): number[] {
  const size = rows.length;
  if (keys.length !== size || before.length !== beforeRows.length) return [...rows];
  const at = new Map<string, number>();
  keys.forEach((key, i) => {
    if (!at.has(key)) at.set(key, i);
  });
  // As many slots as the rows, or as reach the last slot whose record is still drawn.
  let length = size;
  before.forEach((key, slot) => {
    if (beforeRows[slot] !== vacant && at.has(key)) length = Math.max(length, slot + 1);
  });
  const out: (number | undefined)[] = new Array(length).fill(undefined);
  const placed = new Array<boolean>(size).fill(false);
  const put = (slot: number, i: number) => {
    out[slot] = rows[i];
    placed[i] = true;
  };
  before.forEach((key, slot) => {
    const i = beforeRows[slot] === vacant ? undefined : at.get(key);
    if (slot < length && i !== undefined && !placed[i]) put(slot, i);
  });
  const slotOfRow = new Map<number, number>();
  beforeRows.forEach((row, slot) => row !== vacant && slot < length && slotOfRow.set(row, slot));
  rows.forEach((row, i) => {
    const slot = slotOfRow.get(row);
    if (!placed[i] && slot !== undefined && out[slot] === undefined) put(slot, i);
  });
  rows.forEach((_, i) => {
    if (!placed[i] && i < length && out[i] === undefined) put(i, i);
  });
  let free = 0;
  rows.forEach((_, i) => {
    if (placed[i]) return;
    while (out[free] !== undefined) free++;
    put(free, i);
  });
  let end = length;
  while (end > size && out[end - 1] === undefined) end--;
  return out.slice(0, end).map((row) => row ?? vacant);
}

/** What each slot draws, and which slots are left out of the sheet. */
export interface SlotRows {
  rows: number[];
  /** Slots kept out of sight, or null when every slot is drawn. */
  hidden: boolean[] | null;
}

/**
 * The slots after a jump that drew only the rows in view: a slot whose row would lie beyond the view keeps the row
 * it drew before and is left out of sight, so that none of its cells is refilled for a row nobody sees. Slots are
 * only kept when the slots are the same ones as before.
 */
export function keepBeyondView(rows: readonly number[], before: readonly number[], { first, end }: Pick<RowWindow, 'first' | 'end'>): SlotRows {
  const same = before.length === rows.length;
  const hidden = rows.map((row) => row === vacant || row < first || row >= end);
  return { rows: rows.map((row, slot) => (hidden[slot] && same && row !== vacant ? before[slot]! : row)), hidden };
}

/** Whether rows first .. end − 1 share none with the rows drawn, so that a jump there refills every slot anyway. */
export function landsApart({ first, end }: Pick<RowWindow, 'first' | 'end'>, drawn: readonly number[]): boolean {
  return drawn.every((row) => row === vacant || row < first || row >= end);
}
