import { describe, expect, it, vi } from 'vitest';
import { grid, GridStore, pageSize } from './grid.svelte';
import { panels } from '../../../app/panels.svelte';
import { keepBeyondView, keepSlotsByKey, landsApart, pagesOf, rowWindow, rowsBySlot, scrollFor, slotCount, vacant } from './rowWindow';
import { people, text, row, type Handler, fakeEngine, opened, settle, resetAroundEachTest } from './gridStoreTestKit';

resetAroundEachTest();

describe('the grid store: reading', () => {
  it('reads the first page of 50 with the find and sort', async () => {
    const { engine, store } = await opened(120);
    expect(engine.named('query_rows')[0]!.args).toEqual({ table: 'people', sort: [], offset: 0, limit: 50, find: null, early: false });
    expect([store.paging.firstShown, store.paging.lastShown, store.paging.hasNext, store.paging.hasPrevious]).toEqual([1, 50, true, false]);
  });

  it('re-reads the last page when a page comes back empty past the end', async () => {
    const { engine, store } = await opened(60);
    store.paging.offset = 100;
    engine.sent.length = 0;
    await store.paging.reload();
    expect(engine.named('query_rows').map((c) => c.args!.offset)).toEqual([100, 50]);
    expect(store.paging.offset).toBe(50);
  });

  it.each([
    [0, 0, 0, 0, false],
    [120, 100, 101, 120, false],
    [120, 50, 51, 100, true],
  ])('with %i records at offset %i shows %i–%i, next: %s', async (total, offset, first, last, next) => {
    const { store } = await opened(total);
    await store.paging.goTo(offset);
    expect([store.paging.firstShown, store.paging.lastShown, store.paging.hasNext]).toEqual([first, last, next]);
  });

  it('toggles the sort ascending, descending, then off', async () => {
    const { store } = await opened();
    const seen = [];
    for (let i = 0; i < 3; i++) {
      await store.toggleSort('name');
      seen.push(store.sort);
    }
    expect(seen).toEqual([[{ field: 'name', descending: false }], [{ field: 'name', descending: true }], []]);
  });

  it('keeps the result of the latest of two overlapping reads', async () => {
    let release: () => void = () => {};
    const gate = new Promise<void>((r) => (release = r));
    let calls = 0;
    const engine = fakeEngine(3, {
      query_rows: async () => {
        calls++;
        const ids = calls === 2 ? [99] : [7];
        if (calls === 2) await gate;
        return { response: 'rows', data: { columns: ['name'], rows: ids.map((i) => row(i)), offset: 0, total: 1, table_total: 1 } };
      },
    });
    const store = new GridStore();
    await store.open('people');
    const older = store.paging.reload();
    await settle();
    await store.paging.reload();
    release();
    await older;
    expect(store.window.rows.map((r) => r.id)).toEqual([7]);
    expect(engine.named('query_rows')).toHaveLength(3);
  });

  it('reads pages for scrolling once each and finds rows by position', async () => {
    const { engine, store } = await opened(1_000_000);
    store.paging.want(120, 180);
    store.paging.want(130, 170);
    await settle();
    expect(engine.named('query_rows').map((c) => c.args!.offset)).toEqual([0, 100, 150]);
    expect(store.window.rowAt(149)?.id).toBe(150);
    expect(store.window.rowAt(10)?.id).toBe(11);
    expect(store.window.rowAt(500)).toBeNull();
    store.paging.scrolledTo(160);
    expect([store.paging.offset, store.paging.firstShown, store.paging.lastShown]).toEqual([150, 151, 200]);
  });

  it.each([
    ['nothing is changed', false, null],
    ['a record on it is changed', true, 121],
  ])('lets go of pages far from the view unless one holds a change: %s', async (_, change, kept) => {
    const { store } = await opened(1_000_000);
    await store.paging.want(100, 150);
    if (change) store.edit(121, 'name', text('Changed'));
    await settle();
    for (let page = 10; page < 60; page++) await store.paging.want(page * pageSize * 10, page * pageSize * 10 + 1);
    expect(store.window.rowAt(120)?.id ?? null).toBe(kept);
    expect(store.window.rowAt(59 * pageSize * 10)?.id).toBe(59 * pageSize * 10 + 1);
  });

  it('keeps the pages of one call in one change, says when they are in, and asks again for one that failed', async () => {
    let release: () => void = () => {};
    const gate = new Promise<void>((r) => (release = r));
    let failing = true;
    const { engine, store } = await opened(1_000_000, {
      query_rows: async (a) => {
        const offset = a.offset as number;
        if (offset === 150) await gate;
        if (offset === 200 && failing) throw { error: 'internal', data: { message: 'gone' } };
        const rows = Array.from({ length: 50 }, (_, i) => row(offset + i + 1));
        return { response: 'rows', data: { columns: ['name', 'visits', 'joined'], rows, offset, total: 1_000_000, table_total: 1_000_000 } };
      },
    });
    expect(store.paging.want(0, 40)).toBeNull();
    const both = store.paging.want(120, 180);
    const again = store.paging.want(140, 170);
    expect(both).not.toBeNull();
    expect(again).not.toBeNull();
    await settle();
    // Page 100 is read, but waits for page 150 so that both come in together.
    expect(store.window.rowAt(120)).toBeNull();
    let done = false;
    void again!.then(() => (done = true));
    release();
    await both;
    await again;
    expect([store.window.rowAt(120)?.id, store.window.rowAt(170)?.id, done]).toEqual([121, 171, true]);
    expect(store.paging.want(120, 180)).toBeNull();
    // A page that could not be read is not kept, and the next call asks for it again.
    await store.paging.want(200, 220);
    expect(store.window.rowAt(210)).toBeNull();
    failing = false;
    await store.paging.want(200, 220);
    expect(store.window.rowAt(210)?.id).toBe(211);
    expect(engine.named('query_rows').map((c) => c.args!.offset)).toEqual([0, 100, 150, 200, 200]);
  });

  it('takes the sheet to the top when a sort is asked for, not when its slow first page comes in', async () => {
    let release: () => void = () => {};
    const gate = new Promise<void>((r) => (release = r));
    const { store } = await opened(10_000_000, {
      query_rows: async (a) => {
        const offset = a.offset as number;
        if ((a.sort as unknown[]).length > 0) await gate;
        const rows = Array.from({ length: 50 }, (_, i) => row(offset + i + 1));
        return { response: 'rows', data: { columns: ['name', 'visits', 'joined'], rows, offset, total: 10_000_000, table_total: 10_000_000 } };
      },
    });
    const asked = store.place.scrollAsk;
    const sorted = store.toggleSort('name');
    await settle();
    expect([store.place.scrollAsk, store.place.scrollRow, store.paging.offset]).toEqual([asked + 1, null, 0]);
    // The person scrolls on meanwhile; the sorted page coming in leaves the sheet where it is.
    release();
    await sorted;
    expect(store.place.scrollAsk).toBe(asked + 1);
    expect(store.sort).toEqual([{ field: 'name', descending: false }]);
  });

  it('reads only the last of the places wanted while a read is under way, after it', async () => {
    let release: () => void = () => {};
    const gate = new Promise<void>((r) => (release = r));
    const { engine, store } = await opened(10_000_000, {
      query_rows: async (a) => {
        const offset = a.offset as number;
        if (offset === 5_000_000) await gate;
        const rows = Array.from({ length: 50 }, (_, i) => row(offset + i + 1));
        return { response: 'rows', data: { columns: ['name', 'visits', 'joined'], rows, offset, total: 10_000_000, table_total: 10_000_000 } };
      },
    });
    const first = store.paging.want(5_000_010, 5_000_030);
    // A sheet flung on to the end: the places passed on the way are never read.
    const passed = [1_000_000, 3_000_000, 7_000_000].map((at) => store.paging.want(at, at + 20));
    const end = store.paging.want(9_999_980, 10_000_000);
    // Pages being read are waited for, not asked again.
    const same = store.paging.want(5_000_000, 5_000_020);
    await settle();
    expect(engine.named('query_rows').map((c) => c.args!.offset)).toEqual([0, 5_000_000]);
    release();
    await Promise.all([first, same, end, ...passed]);
    expect(engine.named('query_rows').map((c) => c.args!.offset)).toEqual([0, 5_000_000, 9_999_950]);
    expect([store.window.rowAt(5_000_020)?.id, store.window.rowAt(9_999_999)?.id, store.window.rowAt(7_000_000)]).toEqual([5_000_021, 10_000_000, null]);
    // Nothing under way: a place is read at once.
    await store.paging.want(3_000_000, 3_000_020);
    expect(
      engine
        .named('query_rows')
        .map((c) => c.args!.offset)
        .at(-1),
    ).toBe(3_000_000);
  });
});

describe('the grid store: a deep page of an order still being read', () => {
  /** A table of ten million whose order is read until `ready`: a deep page asked for early comes back without rows. */
  async function reading() {
    const state = { ready: false };
    const { engine, store } = await opened(10_000_000, {
      query_rows: (a) => {
        const offset = a.offset as number;
        const deep = offset > 4000 && offset < 10_000_000 - 4000;
        const unread = deep && !state.ready;
        if (unread && !a.early) throw new Error('a page read for scrolling waited for the order');
        const rows = unread ? [] : Array.from({ length: 50 }, (_, i) => row(offset + i + 1));
        return {
          response: 'rows',
          data: { columns: ['name', 'visits', 'joined'], rows, offset, total: 10_000_000, table_total: 10_000_000, order_reading: unread },
        };
      },
    });
    vi.useFakeTimers();
    const offsets = () => engine.named('query_rows').map((c) => [c.args!.offset, c.args!.early]);
    return { state, engine, store, offsets };
  }

  it('shows nothing of it, lets the jump to the end through and asks again until its rows come', async () => {
    const { state, store, offsets } = await reading();
    let landed = false;
    const middle = store.paging.want(5_000_010, 5_000_030)!.then(() => (landed = true));
    await vi.advanceTimersByTimeAsync(0);
    expect([store.window.rowAt(5_000_020), landed]).toEqual([null, false]);
    // Nothing waits behind the page still being read: the end is read at once, and the middle is passed over.
    await store.paging.want(9_999_980, 10_000_000);
    expect(store.window.rowAt(9_999_999)?.id).toBe(10_000_000);
    await middle;
    // Not asked again while the place is elsewhere; back there it is, at once, and again after a wait.
    await vi.advanceTimersByTimeAsync(1000);
    landed = false;
    const back = store.paging.want(5_000_010, 5_000_030)!.then(() => (landed = true));
    await vi.advanceTimersByTimeAsync(250);
    expect([store.window.rowAt(5_000_020), landed]).toEqual([null, false]);
    state.ready = true;
    await vi.advanceTimersByTimeAsync(250);
    await back;
    expect(offsets()).toEqual([
      [0, false],
      [5_000_000, true],
      [9_999_950, true],
      [5_000_000, true],
      [5_000_000, true],
      [5_000_000, true],
    ]);
    expect(store.window.rowAt(5_000_020)?.id).toBe(5_000_021);
    await vi.advanceTimersByTimeAsync(1000);
    expect(offsets()).toHaveLength(6);
  });

  it('asks for no deep place on every frame meanwhile, only for the last one wanted after each wait', async () => {
    const { state, store, offsets } = await reading();
    void store.paging.want(5_000_010, 5_000_030);
    await vi.advanceTimersByTimeAsync(0);
    const passed = [3_000_000, 7_000_000].map((at) => store.paging.want(at, at + 20));
    const last = store.paging.want(6_000_010, 6_000_030);
    await vi.advanceTimersByTimeAsync(0);
    expect(offsets()).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(250);
    state.ready = true;
    await vi.advanceTimersByTimeAsync(250);
    await Promise.all([...passed, last]);
    expect(offsets()).toEqual([
      [0, false],
      [5_000_000, true],
      [6_000_000, true],
      [6_000_000, true],
    ]);
    expect([store.window.rowAt(6_000_020)?.id, store.window.rowAt(5_000_020), store.window.rowAt(3_000_000)]).toEqual([6_000_021, null, null]);
  });

  it('asks no more once the records are read afresh, as a sort or a refresh reads them', async () => {
    const { store, offsets } = await reading();
    const middle = store.paging.want(5_000_010, 5_000_030);
    await vi.advanceTimersByTimeAsync(0);
    await store.paging.reload();
    await middle;
    await vi.advanceTimersByTimeAsync(1000);
    expect(offsets()).toEqual([
      [0, false],
      [5_000_000, true],
      [0, false],
    ]);
  });
});

describe('the rows a scrolled sheet draws', () => {
  it.each([
    // scrollTop, viewport, count, first, end, top
    [0, 300, 1000, 0, 16, 0],
    [3000, 300, 1000, 94, 116, 94 * 30],
    [0, 300, 5, 0, 5, 0],
    [0, 300, 0, 0, 0, 0],
  ])('at %i in a %i px view of %i rows draws %i..%i from %i px', (scrollTop, viewport, count, first, end, top) => {
    const w = rowWindow({ scrollTop, viewport, rowHeight: 30, count });
    expect([w.first, w.end, w.top]).toEqual([first, end, top]);
  });

  it('squeezes a million rows into a sheet browsers can draw and still reaches both ends', () => {
    const ask = { viewport: 600, rowHeight: 30, count: 1_000_000 };
    const top = rowWindow({ ...ask, scrollTop: 0 });
    expect(top.height).toBe(8_000_000);
    const bottom = rowWindow({ ...ask, scrollTop: top.height - 600 });
    expect(bottom.end).toBe(1_000_000);
    // The last row's bottom edge meets the view's bottom edge.
    expect(bottom.top + (bottom.end - bottom.first) * 30).toBeCloseTo(top.height, 6);
    const middle = rowWindow({ ...ask, scrollTop: scrollFor(500_000, ask) });
    expect(middle.first).toBe(500_000 - 6);
    expect(middle.top + 6 * 30).toBeCloseTo(scrollFor(500_000, ask), 6);
    // No more rows are drawn than fit in the view plus the margin on both sides.
    expect(middle.end - middle.first).toBeLessThanOrEqual(600 / 30 + 1 + 12);
  });

  it.each([
    // viewport, rowHeight, count, scroll positions
    [300, 30, 1000, [0, 1, 29, 30, 31, 3000, 3017.5, 29_700]],
    [600, 30, 1_000_000, [0, 15, 4_000_000, 7_999_399, 7_999_400]],
    [0, 32, 50, [0, 40, 1000]],
    [1000, 32, 7, [0]],
  ])('draws every row of a %i px view of %i px rows over %i rows, each in a slot of its own', (viewport, rowHeight, count, positions) => {
    const slots = slotCount(viewport, rowHeight);
    const size = Math.min(slots, count);
    for (const scrollTop of positions) {
      const win = rowWindow({ scrollTop, viewport, rowHeight, count });
      const drawn = rowsBySlot(win, slots, count);
      expect(drawn.length).toBe(size);
      for (let i = win.first; i < win.end; i++) expect(drawn[i % size]).toBe(i);
      expect(drawn.every((i) => i >= 0 && i < count)).toBe(true);
    }
  });

  it('refills only the slots of the rows that left the view', () => {
    const ask = { viewport: 600, rowHeight: 30, count: 1000 };
    const slots = slotCount(ask.viewport, ask.rowHeight);
    const at = (scrollTop: number) => rowsBySlot(rowWindow({ ...ask, scrollTop }), slots, ask.count);
    const changed = (a: number[], b: number[]) => a.flatMap((index, slot) => (b[slot] === index ? [] : [slot]));
    expect(changed(at(3000), at(3030))).toHaveLength(1);
    expect(changed(at(3000), at(3090))).toHaveLength(3);
    expect(changed(at(3000), at(3000 + 30 * slots))).toHaveLength(slots);
    expect(rowsBySlot({ first: 0, end: 0 }, slots, 0)).toEqual([]);
  });

  it('after a far jump refills only the slots of the rows in view and leaves the others as they were, unseen', () => {
    const ask = { viewport: 600, rowHeight: 30, count: 1_000_000 };
    const slots = slotCount(ask.viewport, ask.rowHeight, 3);
    const before = rowsBySlot(rowWindow({ ...ask, scrollTop: 0, overscan: 3 }), slots, ask.count);
    const inView = rowWindow({ ...ask, scrollTop: scrollFor(500_000, ask), overscan: 0 });
    expect(landsApart(inView, before)).toBe(true);
    expect(landsApart(rowWindow({ ...ask, scrollTop: 60, overscan: 0 }), before)).toBe(false);
    const { rows, hidden } = keepBeyondView(rowsBySlot(inView, slots, ask.count), before, inView);
    for (let i = inView.first; i < inView.end; i++) expect([rows[i % slots], hidden![i % slots]]).toEqual([i, false]);
    const kept = rows.flatMap((row, slot) => (hidden![slot] ? [slot] : []));
    expect(kept.length).toBe(slots - (inView.end - inView.first));
    for (const slot of kept) expect(rows[slot]).toBe(before[slot]);
    // Other slots than before (the view changed size): nothing to keep, every slot takes its new row.
    const fresh = keepBeyondView(rowsBySlot(inView, slots, ask.count), before.slice(1), inView);
    expect(fresh.rows).toEqual(rowsBySlot(inView, slots, ask.count));
  });

  it('keeps each record in the slot that drew it whatever arrives, leaves or is sorted in around it', () => {
    const ask = { viewport: 600, rowHeight: 30, count: 40 };
    const slots = slotCount(ask.viewport, ask.rowHeight, 3);
    // The sheet at its foot: 40 records and a new one, then a record arrives before the new one, pushing it down.
    const drawnFor = (count: number, names: (row: number) => string, before: { keys: string[]; rows: number[] }) => {
      const base = rowsBySlot(rowWindow({ ...ask, count, scrollTop: 10_000, overscan: 3 }), slots, count);
      const rows = keepSlotsByKey(base, base.map(names), before.keys, before.rows);
      return { rows, keys: rows.map(names) };
    };
    const first = drawnFor(41, (row) => (row === 40 ? 'draft new-1' : `record ${row}`), { keys: [], rows: [] });
    const draftSlot = first.keys.indexOf('draft new-1');
    const cases: [string, number, (row: number) => string][] = [
      ['a record arrives before the new one', 42, (row) => (row === 41 ? 'draft new-1' : row === 40 ? 'record arrived' : `record ${row}`)],
      ['two records arrive', 43, (row) => (row === 42 ? 'draft new-1' : row >= 40 ? `record arrived ${row}` : `record ${row}`)],
      ['a record above leaves', 40, (row) => (row === 39 ? 'draft new-1' : `record ${row < 30 ? row : row + 1}`)],
      ['the records above are sorted anew', 41, (row) => (row === 40 ? 'draft new-1' : `record ${39 - row}`)],
    ];
    for (const [, count, names] of cases) {
      const next = drawnFor(count, names, first);
      expect(next.keys[draftSlot]).toBe('draft new-1');
      // Every record drawn both times is in the slot it was in.
      first.keys.forEach((key, slot) => {
        if (next.keys.includes(key)) expect(next.keys[slot]).toBe(key);
      });
      // Every row of the window is drawn once.
      expect([...next.rows].sort((a, b) => a - b)).toEqual([...new Set(next.rows)].sort((a, b) => a - b));
      expect(next.rows).toHaveLength(first.rows.length);
    }
    // Scrolling with nothing moved refills only the slots of the rows that left, as slots by place do.
    const names = (row: number) => `record ${row}`;
    const big = { ...ask, count: 1000 };
    const at = (scrollTop: number, before: { keys: string[]; rows: number[] }) => {
      const base = rowsBySlot(rowWindow({ ...big, scrollTop, overscan: 3 }), slots, big.count);
      const rows = keepSlotsByKey(base, base.map(names), before.keys, before.rows);
      return { rows, keys: rows.map(names) };
    };
    const top = at(3000, { keys: [], rows: [] });
    const down = at(3090, top);
    expect(down.rows.filter((row, slot) => top.rows[slot] !== row)).toHaveLength(3);
    // A row read since (named by its place before) stays in its slot.
    const waiting = (row: number) => (row < 105 ? `@${row}` : `record ${row}`);
    const before = { rows: top.rows, keys: top.rows.map(waiting) };
    expect(at(3000, before).rows).toEqual(top.rows);
  });

  it('keeps each record in its slot on a sheet of fewer rows than slots, whose slots grow and shrink with its rows', () => {
    const ask = { viewport: 600, rowHeight: 30, overscan: 3, scrollTop: 0 };
    const slots = slotCount(ask.viewport, ask.rowHeight, 3);
    const drawnFor = (count: number, names: (row: number) => string, before: { keys: string[]; rows: number[] }) => {
      const base = rowsBySlot(rowWindow({ ...ask, count }), slots, count);
      const rows = keepSlotsByKey(base, base.map(names), before.keys, before.rows);
      return { rows, keys: rows.map((row) => (row === vacant ? '' : names(row))) };
    };
    // Five records and a new one typed in; another person's record arrives before it, then a second one.
    const first = drawnFor(6, (row) => (row === 5 ? 'draft new-1' : `record ${row}`), { keys: [], rows: [] });
    expect(first.keys).toEqual(['record 0', 'record 1', 'record 2', 'record 3', 'record 4', 'draft new-1']);
    const arrived = drawnFor(7, (row) => (row === 6 ? 'draft new-1' : row === 5 ? 'record arrived' : `record ${row}`), first);
    expect(arrived.keys).toEqual(['record 0', 'record 1', 'record 2', 'record 3', 'record 4', 'draft new-1', 'record arrived']);
    expect(arrived.rows).toEqual([0, 1, 2, 3, 4, 6, 5]);
    const again = drawnFor(8, (row) => (row === 7 ? 'draft new-1' : row === 6 ? 'record again' : row === 5 ? 'record arrived' : `record ${row}`), arrived);
    expect(again.keys.slice(0, 7)).toEqual(arrived.keys);
    expect(again.keys[7]).toBe('record again');
    // A record above leaves: every record still drawn keeps its slot, the new one in the last among them, and the
    // slot of the one that left draws nothing rather than taking the last slot's record.
    const left = drawnFor(
      7,
      (row) => (row === 6 ? 'draft new-1' : row === 5 ? 'record again' : row === 4 ? 'record arrived' : `record ${row < 2 ? row : row + 1}`),
      again,
    );
    expect(left.keys).toEqual(['record 0', 'record 1', '', 'record 3', 'record 4', 'draft new-1', 'record arrived', 'record again']);
    expect(left.rows[2]).toBe(vacant);
    expect(left.rows.filter((row) => row !== vacant).sort((a, b) => a - b)).toEqual([0, 1, 2, 3, 4, 5, 6]);
  });

  it.each([
    // what happens, the rows before (by their records), the records after, the records each slot draws after
    ['a record above leaves', ['a', 'b', 'c', 'draft'], ['a', 'c', 'draft'], ['a', '', 'c', 'draft']],
    ['two records above leave', ['a', 'b', 'c', 'd', 'draft'], ['b', 'd', 'draft'], ['', 'b', '', 'd', 'draft']],
    ['the last record leaves, and its slot with it', ['a', 'b', 'c'], ['a', 'b'], ['a', 'b']],
    ['a record after the vacant slot leaves too', ['a', '', 'c', 'draft'], ['a', 'c'], ['a', '', 'c']],
    ['a record arrives into the vacant slot', ['a', '', 'c', 'draft'], ['a', 'c', 'new', 'draft'], ['a', 'new', 'c', 'draft']],
    ['two arrive: the vacant slot, then one added', ['a', '', 'c', 'draft'], ['a', 'c', 'x', 'y', 'draft'], ['a', 'x', 'c', 'draft', 'y']],
    ['the new record is saved, the others left', ['a', 'b', 'draft'], ['a', 'saved'], ['a', 'saved']],
    ['everything leaves', ['a', 'b', 'draft'], [], []],
  ])('on a short sheet, when %s, no record drawn before changes slot', (_, before, after, slots) => {
    const rows = (keys: string[]) => keys.map((key, i) => (key === '' ? vacant : i));
    // The rows of a short sheet by slot are its rows in order; a vacant slot before is named by none.
    const beforeRows = rows(before).map((row, slot) => (row === vacant ? vacant : before.slice(0, slot).filter((k) => k !== '').length));
    const base = after.map((_, i) => i);
    const out = keepSlotsByKey(base, after, before, beforeRows);
    expect(out.map((row) => (row === vacant ? '' : after[row]!))).toEqual(slots);
  });

  it('keeps every slot drawn on a sheet as long as its view, whatever leaves: a vacant slot only comes on a short one', () => {
    const ask = { viewport: 600, rowHeight: 30, overscan: 3, scrollTop: 10_000 };
    const slots = slotCount(ask.viewport, ask.rowHeight, 3);
    const names = (gone: number) => (row: number) => `record ${row < gone ? row : row + 1}`;
    const base = (count: number) => rowsBySlot(rowWindow({ ...ask, count }), slots, count);
    const first = base(200);
    const firstKeys = first.map(names(1_000));
    // A record above the view leaves: every slot still draws a row, each record drawn before in its slot.
    const left = keepSlotsByKey(base(199), base(199).map(names(20)), firstKeys, first);
    expect(left).toHaveLength(slots);
    expect(left).not.toContain(vacant);
    // One in view leaves.
    const gone = first[5]!;
    const inView = keepSlotsByKey(base(199), base(199).map(names(gone)), firstKeys, first);
    expect(inView).not.toContain(vacant);
    inView.forEach((row, slot) => {
      if (first[slot] !== gone) expect(names(gone)(row)).toBe(firstKeys[slot]);
    });
  });

  it('names the pages a span of rows lies on', () => {
    expect(pagesOf(40, 110, pageSize)).toEqual([0, 50, 100]);
    expect(pagesOf(50, 50, pageSize)).toEqual([]);
  });
});

describe('the grid store: one record at a time', () => {
  it('moves across page ends, reading the next or previous page', async () => {
    const { store } = await opened(120);
    store.place.formIndex = 49;
    await store.place.nextRecord();
    expect([store.paging.offset, store.place.formIndex, store.place.currentRow?.id]).toEqual([50, 0, 51]);
    await store.place.previousRecord();
    expect([store.paging.offset, store.place.formIndex, store.place.currentRow?.id]).toEqual([0, 49, 50]);
  });

  it('stops at the last record, then goes on to the drafts', async () => {
    const { store } = await opened(3);
    store.place.formIndex = 2;
    await store.place.nextRecord();
    expect(store.place.formIndex).toBe(2);
    const key = store.addDraft();
    store.place.formIndex = 2;
    await store.place.nextRecord();
    expect([store.place.currentRow, store.place.currentDraft?.key]).toEqual([null, key]);
  });

  it('keeps the place when switching between the grid and the form', async () => {
    const { store } = await opened(120);
    store.place.focusedAt = 73;
    await store.place.showForm(true);
    expect([store.place.formShown, store.paging.offset, store.place.formIndex, store.place.currentRow?.id]).toEqual([true, 50, 23, 74]);
    await store.place.nextRecord();
    await store.place.showForm(false);
    expect([store.place.formShown, store.place.focusedAt, store.place.scrollRow]).toEqual([false, 74, 74]);
  });

  it('shows a draft by its position after the found set', async () => {
    const { store } = await opened(3);
    store.addDraft();
    const second = store.addDraft();
    store.place.focusedAt = 4;
    await store.place.showForm(true);
    expect(store.place.currentDraft?.key).toBe(second);
  });

  it('puts what is typed on the form into the same pending changes the grid saves', async () => {
    const { engine, store } = await opened(3);
    await store.place.showForm(true);
    store.edit(store.place.currentRow!.id as number, 'name', text('Zoe'));
    await settle();
    expect(engine.named('lock_record')).toHaveLength(1);
    await store.session.save();
    expect(engine.named('commit_edit')[0]!.args!.edits).toEqual([{ edit: 'update', id: 1, version: 1, values: { name: text('Zoe') } }]);
  });
});

describe('the grid store: showing a saved record wherever it lies', () => {
  /** Locates by a table of answers: the position with the find in force, and without one. */
  function locating(withFind: number | null, withoutFind: number | null): Handler {
    return (a) => ({ response: 'located', data: { position: a.find === null ? withoutFind : withFind } });
  }

  it.each([
    { case: 'on the page shown', id: 3, withFind: 2, withoutFind: 2, found: true, offset: 0, index: 2, pageReads: 0, findAfter: true },
    { case: 'on another page', id: 77, withFind: 76, withoutFind: 76, found: true, offset: 50, index: 26, pageReads: 1, findAfter: true },
    { case: 'left out by the find', id: 90, withFind: null, withoutFind: 89, found: true, offset: 50, index: 39, pageReads: 2, findAfter: false },
    { case: 'nowhere', id: 500, withFind: null, withoutFind: null, found: false, offset: 0, index: 0, pageReads: 1, findAfter: false },
  ])('a record $case', async ({ id, withFind, withoutFind, found, offset, index, pageReads, findAfter }) => {
    const engine = fakeEngine(120, { locate_record: locating(withFind, withoutFind) });
    const store = new GridStore();
    await store.show('people', { requests: [] }, 'Some');
    engine.sent.length = 0;
    expect(await store.place.showSaved(id)).toBe(found);
    expect([store.paging.offset, store.place.formIndex, store.isFound]).toEqual([offset, index, findAfter]);
    expect(engine.named('query_rows')).toHaveLength(pageReads);
    if (found) expect([store.place.currentRow?.id, store.place.scrollRow]).toEqual([id, withoutFind]);
    expect(engine.named('locate_record').map((c) => c.args!.find === null)).toEqual(withFind === null ? [false, true] : [false]);
  });

  it('makes a row on the page current, in sight and the one the form opens at', async () => {
    fakeEngine(120);
    const store = new GridStore();
    await store.show('people', null, null);
    await store.paging.goTo(50);
    const asked = store.place.scrollAsk;
    expect(store.place.showRow(77)).toBe(true);
    expect([store.place.formIndex, store.place.focusedAt, store.place.scrollRow, store.place.scrollAsk]).toEqual([26, 76, 76, asked + 1]);
    await store.place.showForm(true);
    expect(store.place.currentRow?.id).toBe(77);
    expect(store.place.showRow(3)).toBe(false);
  });

  it('gives false when the record cannot be looked for', async () => {
    const { store } = await opened(3, {
      locate_record: () => {
        throw { error: 'internal', data: { message: 'gone' } };
      },
    });
    expect(await store.place.showSaved(2)).toBe(false);
    expect([store.place.formIndex, store.paging.error]).toEqual([0, null]);
  });

  it('brings the record of a panel row into view when it is on another page', async () => {
    fakeEngine(120, { locate_record: locating(76, 76) });
    try {
      await grid.open('people');
      const row = { near: 'people', relationship: 'orders of', parent: 77, far: 'orders', key: 'people|orders of|77|5', id: 5, version: 1 };
      panels.held = { [row.key]: { ...row, values: {}, fills: {}, name: 'Tea', form: null, panel: null, refusal: null, saving: false } };
      await panels.show(row.key);
      expect([grid.paging.offset, grid.place.currentRow?.id, panels.reveal]).toEqual([50, 77, row.key]);
    } finally {
      panels.forget();
      grid.forget();
    }
  });

  it('keeps showing the record a draft became after it is saved, not the one at its old place', async () => {
    const { engine, store } = await opened(120, {
      commit_edit: () => ({ response: 'committed', data: { inserted: [77], updated: 0, deleted: 0 } }),
      locate_record: locating(76, 76),
    });
    const key = store.addDraft();
    store.session.editDraft(key, 'name', text('Zoe'));
    await store.place.showForm(true);
    store.place.formIndex = store.window.rows.length;
    expect(store.place.currentDraft?.key).toBe(key);
    expect(await store.saveShowingDraft()).toBe(true);
    expect([store.paging.offset, store.place.currentRow?.id, store.place.currentDraft]).toEqual([50, 77, null]);
    expect(engine.named('locate_record')[0]!.args).toMatchObject({ table: 'people', id: 77 });
  });

  it('stays put when the draft was not saved, and asks nothing when the form showed a stored record', async () => {
    const { engine, store } = await opened(3, {
      commit_edit: () => {
        throw { error: 'invalid', data: { message: 'no' } };
      },
      locate_record: locating(0, 0),
    });
    const key = store.addDraft();
    store.session.editDraft(key, 'name', text('Zoe'));
    store.place.formIndex = 3;
    expect(await store.saveShowingDraft()).toBe(false);
    expect(store.place.currentDraft?.key).toBe(key);
    store.place.formIndex = 1;
    store.edit(2, 'name', text('Bo'));
    await store.saveShowingDraft();
    expect(engine.named('locate_record')).toHaveLength(0);
  });
});

describe('the grid store: paging settles panel rows first', () => {
  it.each([
    { how: 'goTo', go: (s: GridStore) => s.paging.goTo(50) },
    { how: 'nextPage', go: (s: GridStore) => s.paging.nextPage() },
  ])('$how stays when a panel row is refused, and moves once it is saved', async ({ go }) => {
    const { store } = await opened(120);
    const count = vi.spyOn(panels, 'count', 'get').mockReturnValue(1);
    const settled = vi.spyOn(panels, 'settle').mockResolvedValue(false);
    try {
      store.place.formIndex = 4;
      await go(store);
      expect(store.paging.offset).toBe(0);
      expect(settled).toHaveBeenCalledWith('people', 5);
      settled.mockResolvedValue(true);
      await go(store);
      expect(store.paging.offset).toBe(50);
      await store.paging.previousPage();
      expect([store.paging.offset, settled.mock.calls.length]).toEqual([0, 3]);
    } finally {
      count.mockRestore();
      settled.mockRestore();
    }
  });
});
