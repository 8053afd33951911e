import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { provideHost } from '../../engine/client';
import type { Command, Response, Row, Value } from '../../engine/protocol';
import { schema } from '../../app/schema.svelte';
import { grid, GridStore, lockRenewal, pageSize } from './grid.svelte';
import { panels } from './panels.svelte';
import { clearAdapters, install } from '../../app/adapters';
import { connection } from '../../app/connection.svelte';
import type { HostConnection } from '../../engine/protocol';
import { normalDecimal, sameValue } from './rowValues';
import { pagesOf, rowWindow, rowsBySlot, scrollFor, slotCount } from './rowWindow';

const people = {
  ident: 'people',
  display_name: 'People',
  fields: [
    { ident: 'name', display_name: 'Name', field_type: { kind: 'text' } },
    { ident: 'visits', display_name: 'Visits', field_type: { kind: 'integer' } },
    { ident: 'joined', display_name: 'Joined', field_type: { kind: 'date' }, default_value: { default: 'today' } },
  ],
};

const text = (value: string): Value => ({ type: 'text', value });
const whole = (value: number): Value => ({ type: 'integer', value });

function row(id: number | bigint, version = 1, name = `P${id}`): Row {
  return { id, version, values: [text(name), whole(0), { type: 'null' }], audit: { updated_by: 'Ann' } };
}

type Handler = (args: Record<string, unknown>) => Response | Promise<Response>;

/** A fake engine: answers by command name; every request is kept in `sent`. */
function fakeEngine(total: number, handlers: Record<string, Handler> = {}) {
  const sent: Command[] = [];
  let rowsFor = (offset: number, limit: number): Row[] =>
    Array.from({ length: Math.max(0, Math.min(limit, total - offset)) }, (_, i) => row(offset + i + 1));
  const defaults: Record<string, Handler> = {
    describe_table: () => ({ response: 'table', data: people }),
    query_rows: (a) => ({
      response: 'rows',
      data: {
        columns: ['name', 'visits', 'joined'],
        rows: rowsFor(a.offset as number, a.limit as number),
        offset: a.offset,
        total,
        table_total: total,
      },
    }),
    lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
    unlock_record: () => ({ response: 'done' }),
    commit_edit: () => ({ response: 'committed', data: { inserted: [], updated: 0, deleted: 0 } }),
  };
  provideHost({
    execute: async (c) => {
      sent.push(c);
      const handler = handlers[c.command] ?? defaults[c.command];
      if (!handler) throw { error: 'internal', data: { message: `no fake for ${c.command}` } };
      return handler(c.args ?? {});
    },
  });
  return {
    sent,
    named: (name: string) => sent.filter((c) => c.command === name),
    setRows: (f: typeof rowsFor) => (rowsFor = f),
  };
}

async function opened(total = 3, handlers: Record<string, Handler> = {}) {
  const engine = fakeEngine(total, handlers);
  const store = new GridStore();
  await store.open('people');
  return { engine, store };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => schema.reset());
afterEach(() => {
  vi.useRealTimers();
  provideHost(null);
});

describe('the grid store: reading', () => {
  it('reads the first page of 50 with the find and sort', async () => {
    const { engine, store } = await opened(120);
    expect(engine.named('query_rows')[0]!.args).toEqual({ table: 'people', sort: [], offset: 0, limit: 50, find: null });
    expect([store.firstShown, store.lastShown, store.hasNext, store.hasPrevious]).toEqual([1, 50, true, false]);
  });

  it('re-reads the last page when a page comes back empty past the end', async () => {
    const { engine, store } = await opened(60);
    store.offset = 100;
    engine.sent.length = 0;
    await store.reload();
    expect(engine.named('query_rows').map((c) => c.args!.offset)).toEqual([100, 50]);
    expect(store.offset).toBe(50);
  });

  it.each([
    [0, 0, 0, 0, false],
    [120, 100, 101, 120, false],
    [120, 50, 51, 100, true],
  ])('with %i records at offset %i shows %i–%i, next: %s', async (total, offset, first, last, next) => {
    const { store } = await opened(total);
    await store.goTo(offset);
    expect([store.firstShown, store.lastShown, store.hasNext]).toEqual([first, last, next]);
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
    const older = store.reload();
    await settle();
    await store.reload();
    release();
    await older;
    expect(store.rows.map((r) => r.id)).toEqual([7]);
    expect(engine.named('query_rows')).toHaveLength(3);
  });

  it('reads pages for scrolling once each and finds rows by position', async () => {
    const { engine, store } = await opened(1_000_000);
    store.want(120, 180);
    store.want(130, 170);
    await settle();
    expect(engine.named('query_rows').map((c) => c.args!.offset)).toEqual([0, 100, 150]);
    expect(store.rowAt(149)?.id).toBe(150);
    expect(store.rowAt(10)?.id).toBe(11);
    expect(store.rowAt(500)).toBeNull();
    store.scrolledTo(160);
    expect([store.offset, store.firstShown, store.lastShown]).toEqual([150, 151, 200]);
  });
});

describe('the grid store: editing', () => {
  it('keeps edits until save, then sends one commit with inserts, updates and deletes in order', async () => {
    const { engine, store } = await opened(3, {
      commit_edit: () => ({ response: 'committed', data: { inserted: [10], updated: 1, deleted: 1 } }),
    });
    vi.setSystemTime(new Date(2026, 2, 1, 9, 15));
    store.edit(3, 'name', text('Zed'));
    store.edit(1, 'visits', whole(4));
    store.toggleDelete(2);
    store.edit(2, 'name', text('changed and deleted'));
    const key = store.addDraft();
    store.editDraft(key, 'name', text('New'));
    vi.useRealTimers();
    expect(engine.named('commit_edit')).toEqual([]);
    // The record both changed and marked counts twice, but is sent as one delete.
    expect(store.changeCount).toBe(5);
    expect(await store.save()).toBe(true);
    expect(engine.named('commit_edit').map((c) => c.args)).toEqual([
      {
        table: 'people',
        edits: [
          { edit: 'insert', values: { joined: { type: 'date', value: '2026-03-01' }, name: text('New') } },
          { edit: 'update', id: 1, version: 1, values: { visits: whole(4) } },
          { edit: 'update', id: 3, version: 1, values: { name: text('Zed') } },
          { edit: 'delete', id: 2, version: 1 },
        ],
      },
    ]);
    expect(store.dirty).toBe(false);
    expect(store.lastInserted).toEqual([10]);
    expect(store.undoable).toEqual({ ids: [2] });
    expect(engine.named('unlock_record').map((c) => c.args!.id).sort()).toEqual([1, 2, 3]);
  });

  it('typing a value back removes the pending field but keeps the lock', async () => {
    const { engine, store } = await opened();
    store.edit(1, 'name', text('Other'));
    store.edit(1, 'name', text('P1'));
    expect(store.pending).toEqual({});
    expect(store.held).toEqual([1]);
    expect(engine.named('lock_record')).toHaveLength(1);
  });

  it.each([
    [{ type: 'decimal', value: '012.50' }, { type: 'decimal', value: '12.5' }, true],
    [{ type: 'decimal', value: '-0.00' }, { type: 'decimal', value: '0' }, true],
    [{ type: 'decimal', value: '-1.0' }, { type: 'decimal', value: '1' }, false],
    [{ type: 'integer', value: 1 }, { type: 'number', value: 1 }, false],
    [{ type: 'null' }, { type: 'null' }, true],
    [{ type: 'text', value: 'a' }, { type: 'text', value: 'A' }, false],
  ] as [Value, Value, boolean][])('%j and %j are the same value: %s', (a, b, same) => {
    expect(sameValue(a, b)).toBe(same);
  });

  it('normalises decimal texts', () => {
    expect(['.50', '-000.10', '7.000', '-0', '+3.0'].map(normalDecimal)).toEqual(['0.5', '-0.1', '7', '0', '3']);
  });

  it('makes rows whose ids or versions are not exact numbers read-only', async () => {
    const { engine, store } = await opened(3);
    engine.setRows(() => [row(9007199254740993n), row(5, 9007199254740993n as unknown as number), row(6)]);
    await store.reload();
    const [big, bigVersion, plain] = store.rows;
    expect([store.canEdit(big!), store.canEdit(bigVersion!), store.canEdit(plain!)]).toEqual([false, false, true]);
    store.edit(5, 'name', text('x'));
    store.toggleDelete(5);
    expect(store.dirty).toBe(false);
    expect(engine.named('lock_record')).toEqual([]);
  });

  it('ignores edits of records that somebody else is editing until they are freed', async () => {
    const { store } = await opened();
    store.markBusy(2, 'Bo');
    store.edit(2, 'name', text('x'));
    store.toggleDelete(2);
    expect(store.dirty).toBe(false);
    store.markFreed(2);
    store.toggleDelete(2);
    expect(store.deleting).toEqual({ 2: 1 });
  });
});

describe('the grid store: locks', () => {
  it('renews every held lock every 20 s and stops when none is left', async () => {
    vi.useFakeTimers();
    const { engine, store } = await opened();
    store.edit(1, 'name', text('a'));
    store.edit(2, 'name', text('b'));
    await vi.advanceTimersByTimeAsync(0);
    expect(engine.named('lock_record')).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(lockRenewal - 1);
    expect(engine.named('lock_record')).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(engine.named('lock_record').map((c) => c.args!.id)).toEqual([1, 2, 1, 2]);
    store.discard();
    await vi.advanceTimersByTimeAsync(lockRenewal * 3);
    expect(engine.named('lock_record')).toHaveLength(4);
    expect(engine.named('unlock_record').map((c) => c.args!.id)).toEqual([1, 2]);
  });

  it('drops the changes of a record whose lock somebody else holds, on taking and on renewing', async () => {
    vi.useFakeTimers();
    let holder = 'Me';
    const { store } = await opened(3, {
      lock_record: (a) => ({ response: 'lock', data: { yours: a.id === 1 || holder === 'Me', holder: a.id === 1 ? 'Me' : holder } }),
    });
    store.edit(1, 'name', text('a'));
    store.edit(2, 'name', text('b'));
    await vi.advanceTimersByTimeAsync(0);
    expect(Object.keys(store.pending)).toEqual(['1', '2']);
    holder = 'Cy';
    await vi.advanceTimersByTimeAsync(lockRenewal);
    expect(Object.keys(store.pending)).toEqual(['1']);
    expect(store.lockedBy).toEqual({ 2: 'Cy' });
    store.edit(2, 'name', text('again'));
    expect(store.pending[2]).toBeUndefined();
  });

  it('keeps the changes of a lost lock while a record loop runs', async () => {
    const { store } = await opened(3, { lock_record: () => ({ response: 'lock', data: { yours: false, holder: 'Cy' } }) });
    const end = store.beginRun();
    store.edit(1, 'name', text('a'));
    await settle();
    end();
    expect(store.pending[1]?.values).toEqual({ name: text('a') });
    expect(store.lockedBy).toEqual({ 1: 'Cy' });
  });
});

describe('the grid store: stale saves and conflicts', () => {
  const staleOn = (ids: number[]): Handler => () => {
    throw { error: 'stale', data: { table: 'people', rows: ids } };
  };

  it('keeps every change after a stale refusal and re-reads the page', async () => {
    const { engine, store } = await opened(3, { commit_edit: staleOn([1]) });
    store.edit(1, 'name', text('Mine'));
    store.toggleDelete(2);
    engine.setRows(() => [row(1, 2, 'Theirs'), row(2), row(3)]);
    expect(await store.save()).toBe(false);
    expect(store.stale).toEqual([1]);
    expect(store.saveError?.kind).toBe('stale');
    expect(store.pending[1]).toEqual({ version: 1, values: { name: text('Mine') } });
    expect(store.deleting).toEqual({ 2: 1 });
    expect(store.conflicts).toEqual([
      {
        rowId: 1,
        by: 'Ann',
        gone: false,
        deleting: false,
        fields: [{ field: people.fields[0], mine: text('Mine'), theirs: text('Theirs') }],
      },
    ]);
  });

  it('keepMine saves against the version read now; takeTheirs drops the change and releases the lock', async () => {
    const { engine, store } = await opened(3, { commit_edit: staleOn([1, 2]) });
    store.edit(1, 'name', text('Mine'));
    store.edit(2, 'name', text('Mine too'));
    engine.setRows(() => [row(1, 5, 'Theirs'), row(2, 6), row(3)]);
    await store.save();
    store.keepMine(1);
    expect(store.pending[1]!.version).toBe(5);
    expect(store.saveError?.kind).toBe('stale');
    store.takeTheirs(2);
    expect(store.pending[2]).toBeUndefined();
    expect(store.stale).toEqual([]);
    expect(store.saveError).toBeNull();
    expect(engine.named('unlock_record').map((c) => c.args!.id)).toEqual([2]);
  });

  it('an edit of a stale record uses the version read now and settles it', async () => {
    const { engine, store } = await opened(3, { commit_edit: staleOn([1]) });
    store.edit(1, 'name', text('Mine'));
    engine.setRows(() => [row(1, 3, 'Theirs'), row(2), row(3)]);
    await store.save();
    store.edit(1, 'visits', whole(2));
    expect(store.pending[1]).toEqual({ version: 3, values: { name: text('Mine'), visits: whole(2) } });
    expect(store.stale).toEqual([]);
  });

  it('takeTheirsField drops one field, and the record when none is left', async () => {
    const { store } = await opened(3, { commit_edit: staleOn([1]) });
    store.edit(1, 'name', text('Mine'));
    store.edit(1, 'visits', whole(2));
    await store.save();
    store.takeTheirsField(1, 'name');
    expect(store.pending[1]!.values).toEqual({ visits: whole(2) });
    store.takeTheirsField(1, 'visits');
    expect(store.pending[1]).toBeUndefined();
    expect(store.stale).toEqual([]);
  });

  it('a failed save of another kind keeps the changes and lists nothing as stale', async () => {
    const { store } = await opened(3, {
      commit_edit: () => {
        throw { error: 'invalid', data: { message: 'no', said: null, at: 0 } };
      },
    });
    store.edit(1, 'name', text('x'));
    expect(await store.save()).toBe(false);
    expect([store.saveError?.kind, store.stale, store.dirty]).toEqual(['invalid', [], true]);
  });
});

describe('the grid store: undo and notices', () => {
  it('puts deleted records back, and a not_found answer clears the offer', async () => {
    let answer: Handler = () => ({ response: 'committed', data: { inserted: [2], updated: 0, deleted: 0 } });
    const { engine, store } = await opened(3, { restore_deleted: (a) => answer(a) });
    store.offerUndo('people', [2]);
    expect(await store.undo()).toBe(true);
    expect(store.restored).toBe(1);
    expect(engine.named('restore_deleted')[0]!.args).toEqual({ table: 'people', ids: [2] });
    answer = () => {
      throw { error: 'not_found', data: { what: 'record', said: null } };
    };
    store.offerUndo('people', [3]);
    expect(await store.undo()).toBe(false);
    expect([store.undoable, store.undoError?.kind]).toEqual([null, 'not_found']);
  });

  it('does not mark a record the person just saved; a second notice does, for 5 s', async () => {
    vi.useFakeTimers();
    const { store } = await opened();
    store.edit(1, 'name', text('x'));
    await store.save();
    store.markChanged([1]);
    expect(store.justChanged).toEqual({});
    store.markChanged([1]);
    expect(store.justChanged).toEqual({ 1: true });
    store.markDeparted([7, 8]);
    expect(store.departed).toBe(2);
    await vi.advanceTimersByTimeAsync(5000);
    expect([store.justChanged, store.departed]).toEqual([{}, 0]);
  });

  it('asks before leaving with unsaved changes and goes on when told', async () => {
    const { store } = await opened();
    const moves: string[] = [];
    store.leaveThen(() => moves.push('went'), () => moves.push('stayed'));
    store.edit(1, 'name', text('x'));
    store.leaveThen(() => moves.push('went 2'), () => moves.push('stayed 2'));
    store.leaveThen(() => moves.push('went 3'), () => moves.push('stayed 3'));
    expect(moves).toEqual(['went', 'stayed 2']);
    store.leaveDiscarding();
    expect(moves).toEqual(['went', 'stayed 2', 'went 3']);
    expect(store.dirty).toBe(false);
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

  it('names the pages a span of rows lies on', () => {
    expect(pagesOf(40, 110, pageSize)).toEqual([0, 50, 100]);
    expect(pagesOf(50, 50, pageSize)).toEqual([]);
  });
});

describe('the grid store: one record at a time', () => {
  it('moves across page ends, reading the next or previous page', async () => {
    const { store } = await opened(120);
    store.formIndex = 49;
    await store.nextRecord();
    expect([store.offset, store.formIndex, store.currentRow?.id]).toEqual([50, 0, 51]);
    await store.previousRecord();
    expect([store.offset, store.formIndex, store.currentRow?.id]).toEqual([0, 49, 50]);
  });

  it('stops at the last record, then goes on to the drafts', async () => {
    const { store } = await opened(3);
    store.formIndex = 2;
    await store.nextRecord();
    expect(store.formIndex).toBe(2);
    const key = store.addDraft();
    store.formIndex = 2;
    await store.nextRecord();
    expect([store.currentRow, store.currentDraft?.key]).toEqual([null, key]);
  });

  it('keeps the place when switching between the grid and the form', async () => {
    const { store } = await opened(120);
    store.focusedAt = 73;
    await store.showForm(true);
    expect([store.formShown, store.offset, store.formIndex, store.currentRow?.id]).toEqual([true, 50, 23, 74]);
    await store.nextRecord();
    await store.showForm(false);
    expect([store.formShown, store.focusedAt, store.scrollRow]).toEqual([false, 74, 74]);
  });

  it('shows a draft by its position after the found set', async () => {
    const { store } = await opened(3);
    store.addDraft();
    const second = store.addDraft();
    store.focusedAt = 4;
    await store.showForm(true);
    expect(store.currentDraft?.key).toBe(second);
  });

  it('puts what is typed on the form into the same pending changes the grid saves', async () => {
    const { engine, store } = await opened(3);
    await store.showForm(true);
    store.edit(store.currentRow!.id as number, 'name', text('Zoe'));
    await settle();
    expect(engine.named('lock_record')).toHaveLength(1);
    await store.save();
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
    expect(await store.showSaved(id)).toBe(found);
    expect([store.offset, store.formIndex, store.isFound]).toEqual([offset, index, findAfter]);
    expect(engine.named('query_rows')).toHaveLength(pageReads);
    if (found) expect([store.currentRow?.id, store.scrollRow]).toEqual([id, withoutFind]);
    expect(engine.named('locate_record').map((c) => c.args!.find === null)).toEqual(withFind === null ? [false, true] : [false]);
  });

  it('makes a row on the page current, in sight and the one the form opens at', async () => {
    fakeEngine(120);
    const store = new GridStore();
    await store.show('people', null, null);
    await store.goTo(50);
    const asked = store.scrollAsk;
    expect(store.showRow(77)).toBe(true);
    expect([store.formIndex, store.focusedAt, store.scrollRow, store.scrollAsk]).toEqual([26, 76, 76, asked + 1]);
    await store.showForm(true);
    expect(store.currentRow?.id).toBe(77);
    expect(store.showRow(3)).toBe(false);
  });

  it('gives false when the record cannot be looked for', async () => {
    const { store } = await opened(3, {
      locate_record: () => {
        throw { error: 'internal', data: { message: 'gone' } };
      },
    });
    expect(await store.showSaved(2)).toBe(false);
    expect([store.formIndex, store.error]).toEqual([0, null]);
  });

  it('brings the record of a panel row into view when it is on another page', async () => {
    fakeEngine(120, { locate_record: locating(76, 76) });
    try {
      await grid.open('people');
      const row = { near: 'people', relationship: 'orders of', parent: 77, far: 'orders', key: 'people|orders of|77|5', id: 5, version: 1 };
      panels.held = { [row.key]: { ...row, values: {}, fills: {}, name: 'Tea', form: null, panel: null, refusal: null, saving: false } };
      await panels.show(row.key);
      expect([grid.offset, grid.currentRow?.id, panels.reveal]).toEqual([50, 77, row.key]);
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
    store.editDraft(key, 'name', text('Zoe'));
    await store.showForm(true);
    store.formIndex = store.rows.length;
    expect(store.currentDraft?.key).toBe(key);
    expect(await store.saveShowingDraft()).toBe(true);
    expect([store.offset, store.currentRow?.id, store.currentDraft]).toEqual([50, 77, null]);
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
    store.editDraft(key, 'name', text('Zoe'));
    store.formIndex = 3;
    expect(await store.saveShowingDraft()).toBe(false);
    expect(store.currentDraft?.key).toBe(key);
    store.formIndex = 1;
    store.edit(2, 'name', text('Bo'));
    await store.saveShowingDraft();
    expect(engine.named('locate_record')).toHaveLength(0);
  });
});

describe('the grid store: stranded records', () => {
  const joins = [
    { name: 'orders of', from: { table: 'people', fields: ['name'] }, to: { table: 'orders', fields: ['person'] }, from_many: 'one', to_many: 'many' },
    { name: 'self', from: { table: 'people', fields: ['name'] }, to: { table: 'people', fields: ['name'] }, from_many: 'one', to_many: 'many' },
  ];
  const related = (count: number): Handler => () => ({ response: 'rows', data: { columns: [], rows: [], offset: 0, total: count, table_total: count } });
  const withJoins = (count: number) => ({ list_relationships: () => ({ response: 'relationships', data: joins }) as Response, related_rows: related(count) });

  it.each([
    { answer: false, commits: 0, result: false },
    { answer: true, commits: 1, result: true },
  ])('asks before a deletion strands related records; answering $answer', async ({ answer, commits, result }) => {
    const { engine, store } = await opened(3, withJoins(2));
    store.toggleDelete(1);
    const carried: { answer?: boolean } = {};
    const saving = store.save({ stranding: carried });
    await vi.waitFor(() => expect(store.stranding).not.toBeNull());
    expect(store.stranding!.stranded).toEqual([{ how: 'deleting', record: 'P1', fields: [], count: 2, table: 'orders' }]);
    expect(await store.save()).toBe(false);
    store.answerStranding(answer);
    expect(await saving).toBe(result);
    expect(carried.answer).toBe(answer);
    expect(store.stranding).toBeNull();
    expect(engine.named('commit_edit')).toHaveLength(commits);
    expect(engine.named('related_rows').map((c) => c.args)).toEqual([{ relationship: 'orders of', table: 'people', id: 1, sort: [], offset: 0, limit: 1 }]);
  });

  it('asks nothing for a change that leaves the join fields alone, when nothing is related, or when already answered', async () => {
    const { engine, store } = await opened(3, withJoins(0));
    store.edit(1, 'visits', whole(4));
    expect(await store.save()).toBe(true);
    expect(engine.named('related_rows')).toEqual([]);
    store.edit(2, 'name', text('Bo'));
    expect(await store.save()).toBe(true);
    expect(engine.named('related_rows')).toHaveLength(1);
    store.edit(3, 'name', text('Cy'));
    expect(await store.save({ stranding: { answer: true } })).toBe(true);
    expect(engine.named('related_rows')).toHaveLength(1);
  });
});

describe('the grid store: exporting the found records', () => {
  afterEach(() => {
    clearAdapters();
    connection.remote = null;
  });

  it.each([
    { case: 'on this computer: the engine writes the file', remote: false, chosen: '/home/ann/People.csv', sentAs: 'export_csv', outcome: { records: 3, path: '/home/ann/People.csv' }, written: [] },
    { case: 'on a sharing host: the text comes back and is written here', remote: true, chosen: '/home/ann/People.csv', sentAs: 'export_csv_text', outcome: { records: 2, path: '/home/ann/People.csv' }, written: [['/home/ann/People.csv', 'a,b\n']] },
    { case: 'when no file is chosen: nothing is asked', remote: false, chosen: null, sentAs: null, outcome: null, written: [] },
  ])('$case', async ({ remote, chosen, sentAs, outcome, written }) => {
    const { engine, store } = await opened(3, {
      export_csv: () => ({ response: 'exported', data: { records: 3 } }),
      export_csv_text: () => ({ response: 'csv_text', data: { text: 'a,b\n', records: 2 } }),
    });
    const wrote: [string, string][] = [];
    const choose = vi.fn(async () => chosen);
    install('exportFiles', { choose, write: async (path: string, text: string) => void wrote.push([path, text]) });
    if (remote) connection.remote = { host: 'office' } as unknown as HostConnection;
    store.sort = [{ field: 'name', descending: true }];
    expect(await store.exportCsv()).toEqual(outcome);
    expect(choose).toHaveBeenCalledWith('People.csv');
    const asked = engine.sent.filter((c) => c.command.startsWith('export_'));
    expect(asked.map((c) => c.command)).toEqual(sentAs ? [sentAs] : []);
    if (sentAs === 'export_csv') expect(asked[0]!.args).toEqual({ table: 'people', find: null, sort: store.sort, path: chosen });
    if (sentAs === 'export_csv_text') expect(asked[0]!.args).toEqual({ table: 'people', find: null, sort: store.sort });
    expect(wrote).toEqual(written);
  });

  it('shows a failure as the grid error', async () => {
    const { store } = await opened(3, {
      export_csv: () => {
        throw { error: 'internal', data: { message: 'disk full' } };
      },
    });
    install('exportFiles', { choose: async () => '/tmp/x.csv', write: async () => undefined });
    expect(await store.exportCsv()).toBeNull();
    expect(store.error?.message).toContain('disk full');
  });
});
