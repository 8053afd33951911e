import { describe, expect, it } from 'vitest';
import { rowWindow, scrollFor, tallestSheet, type RowWindow } from './rowWindow';

// The grid's own measures: 32 px rows under a 32 px heading in a 705 px sheet.
const rowHeight = 32;
const viewport = 673;

/** The row drawn under pixel `y` of the view (0 at its top), as the sheet places the drawn rows. */
function rowUnder(win: RowWindow, scrollTop: number, y: number): number {
  return win.first + Math.floor((scrollTop + y - win.top) / rowHeight);
}

describe('where a scrolled sheet of any size draws its rows', () => {
  it.each([1, 2, 1000, 1_000_000, 10_000_000, 33_000_000])('%i rows: the top, the end and every place between show their own rows', (count) => {
    const ask = { viewport, rowHeight, count };
    const top = rowWindow({ ...ask, scrollTop: 0 });
    expect(top.height).toBe(Math.min(count * rowHeight, tallestSheet));
    expect(top.first).toBe(0);
    expect(rowUnder(top, 0, 0)).toBe(0);

    // At the end of the scroll bar the last row's bottom edge meets the bottom of the view.
    const reach = Math.max(0, top.height - viewport);
    const end = rowWindow({ ...ask, scrollTop: reach });
    expect(end.end).toBe(count);
    if (count * rowHeight > viewport) {
      expect(end.top + (end.end - end.first) * rowHeight).toBeCloseTo(reach + viewport, 3);
      expect(rowUnder(end, reach, viewport - 1)).toBe(count - 1);
    }
    // A scroll past the end (a shrinking sheet, a browser rounding up) still shows the end.
    expect(rowWindow({ ...ask, scrollTop: reach + 5000 }).end).toBe(count);

    // Any place: the row under the top of the view is the one the scroll bar's share stands for,
    // and the rows under the view follow it one by one.
    let before = -1;
    for (const share of [0, 0.001, 0.1, 0.25, 0.5, 0.618, 0.7, 0.9, 0.999, 1]) {
      const scrollTop = reach * share;
      const win = rowWindow({ ...ask, scrollTop });
      const atTop = rowUnder(win, scrollTop, 0);
      const wanted = Math.floor((share * Math.max(0, count * rowHeight - viewport)) / rowHeight + 1e-6);
      expect(Math.abs(atTop - Math.min(wanted, count - 1))).toBeLessThanOrEqual(1);
      expect(atTop).toBeGreaterThanOrEqual(before);
      before = atTop;
      expect(win.first).toBeLessThanOrEqual(atTop);
      const lastInView = rowUnder(win, scrollTop, Math.min(viewport, count * rowHeight) - 1);
      expect(win.end).toBeGreaterThan(Math.min(lastInView, count - 1));
      expect(win.end).toBeLessThanOrEqual(count);
      expect(win.end - win.first).toBeLessThanOrEqual(Math.ceil(viewport / rowHeight) + 1 + 12);
    }
  });

  it.each([1000, 10_000_000])('brings row i of %i to the top of the view', (count) => {
    const ask = { viewport, rowHeight, count };
    const last = Math.max(0, count - Math.floor(viewport / rowHeight));
    for (const index of [0, 1, 17, Math.floor(count / 2), Math.floor(count * 0.7), last - 1]) {
      const scrollTop = scrollFor(index, ask);
      const win = rowWindow({ ...ask, scrollTop });
      expect(rowUnder(win, scrollTop, 0)).toBe(index);
      // The row sits flush with the top of the view, not a part of a row off.
      expect(win.top + (index - win.first) * rowHeight).toBeCloseTo(scrollTop, 3);
    }
    // The last rows: the view ends at the last row.
    expect(rowWindow({ ...ask, scrollTop: scrollFor(count - 1, ask) }).end).toBe(count);
  });

  it('follows a count that changes while the sheet is scrolled', () => {
    const ask = { viewport, rowHeight };
    // Records added while the view stands at the end: the end still shows the last rows, the new ones.
    const reach = tallestSheet - viewport;
    for (const count of [10_000_000, 10_000_050, 12_000_000]) {
      const win = rowWindow({ ...ask, count, scrollTop: reach });
      expect(win.end).toBe(count);
      expect(rowUnder(win, reach, viewport - 1)).toBe(count - 1);
    }
    // In the middle the row at the top moves by no more than the records added before it would move it.
    const scrollTop = scrollFor(5_000_000, { ...ask, count: 10_000_000 });
    const grown = rowWindow({ ...ask, count: 10_000_100, scrollTop });
    expect(Math.abs(rowUnder(grown, scrollTop, 0) - 5_000_050)).toBeLessThanOrEqual(1);
    // The set shrinks under a deep scroll position (a find, deleted records): the window stays inside it.
    for (const count of [1_000_000, 1000, 3, 1]) {
      const win = rowWindow({ ...ask, count, scrollTop });
      expect(win.first).toBeGreaterThanOrEqual(0);
      expect(win.first).toBeLessThan(count);
      expect(win.end).toBeLessThanOrEqual(count);
      // A sheet now shorter than the scroll position shows its end.
      if (count * rowHeight < scrollTop) expect(win.end).toBe(count);
      expect(win.top).toBeGreaterThanOrEqual(0);
      expect(win.top + (win.end - win.first) * rowHeight).toBeLessThanOrEqual(Math.max(win.height, viewport) + 1e-6);
    }
    // And nothing at all.
    expect(rowWindow({ ...ask, count: 0, scrollTop })).toEqual({ first: 0, end: 0, top: 0, height: 0 });
  });
});
