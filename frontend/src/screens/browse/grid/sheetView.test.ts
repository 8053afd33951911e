import { describe, expect, it } from 'vitest';
import { SheetView } from './sheetView.svelte';

const frames = async (n: number) => {
  for (let i = 0; i < n; i++) await new Promise((done) => requestAnimationFrame(done));
};

describe('the sheet view', () => {
  // A grid's sheet view never drawn here: every wait for a cell goes on a frame at a time, asking where the cell is.
  it.each([{ closed: false }, { closed: true }])('waits for a cell not yet drawn until its grid has gone (gone: $closed)', async ({ closed }) => {
    const view = new SheetView(
      () => 3,
      () => [],
    );
    let asks = 0;
    const place = () => {
      asks++;
      return { row: 2, column: 0 };
    };
    const waiting = view.focusCell(place, null, 20);
    await frames(2);
    if (closed) view.close();
    const before = asks;
    await frames(3);
    expect(asks > before).toBe(!closed);
    await waiting;
    // A wait asked for after the grid went ends at once, asking nothing.
    const after = asks;
    if (closed) await view.focusCell(place);
    expect(asks).toBe(after);
  });
});
