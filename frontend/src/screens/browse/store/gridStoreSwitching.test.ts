import { describe, expect, it, vi } from 'vitest';
import type { FindInput, Response } from '../../../wire/protocol';
import { relationships } from '../../../app/relationships.svelte';
import { grid, GridStore, lockRenewal } from './grid.svelte';
import { panels } from '../../../app/panels.svelte';
import { variables } from '../../../app/variables.svelte';
import { people, text, whole, type Handler, fakeEngine, opened, settle, resetAroundEachTest } from './gridStoreTestKit';

resetAroundEachTest();

describe('the grid store: switching tables', () => {
  it.each([
    { how: 'open', go: (s: GridStore) => s.open('orders') },
    { how: 'show', go: (s: GridStore) => s.show('orders', null, null) },
  ])("$how of another table forgets who was editing, what changed and what was the person's own", async ({ go }) => {
    vi.useFakeTimers();
    const { store } = await opened(3);
    store.edit(1, 'name', text('mine'));
    await store.session.save();
    store.marks.markBusy(2, 'Bo');
    store.marks.markChanged([3]);
    store.marks.markDeparted([9]);
    await vi.advanceTimersByTimeAsync(3000);
    await go(store);
    expect([store.marks.busy, store.marks.justChanged, store.marks.departed]).toEqual([{}, {}, 0]);
    // Record 2 of the new table is nobody's: it takes changes.
    store.edit(2, 'name', text('x'));
    expect(store.session.pending[2]?.values).toEqual({ name: text('x') });
    // Record 1 of the new table was not saved by this person: its notice shows.
    store.marks.markChanged([1]);
    store.marks.markDeparted([4]);
    expect([store.marks.justChanged, store.marks.departed]).toEqual([{ 1: true }, 1]);
    // The former table's timers leave the new table's notices alone.
    await vi.advanceTimersByTimeAsync(2000);
    expect([store.marks.justChanged, store.marks.departed]).toEqual([{ 1: true }, 1]);
    await vi.advanceTimersByTimeAsync(3000);
    expect([store.marks.justChanged, store.marks.departed]).toEqual([{}, 0]);
  });

  it("open of the same table drops every change, the panels' too, and the last fill and undo failure", async () => {
    const { engine, store } = await opened(3, {
      fill_field: () => ({ response: 'filled', data: { changed: 2 } }),
      restore_deleted: () => {
        throw { error: 'internal', data: { message: 'no' } };
      },
    });
    const discarded = vi.spyOn(panels, 'discardAll');
    try {
      await store.filler.fill('visits', '1', 3, 'Visits');
      store.session.offerUndo('people', [4]);
      await store.session.undo();
      store.edit(1, 'name', text('x'));
      await store.sortBy('name', true);
      await store.open('people');
      expect([store.session.dirty, store.filler.filled, store.session.undoError, store.sort]).toEqual([false, null, null, []]);
      expect(engine.named('unlock_record').map((c) => c.args!.id)).toEqual([1]);
      expect(discarded).toHaveBeenCalled();
    } finally {
      discarded.mockRestore();
    }
  });

  it('opened waits for the latest of overlapping opens', async () => {
    fakeEngine(3);
    const store = new GridStore();
    void store.open('people');
    void store.open('orders');
    await store.opened();
    expect([store.table, store.paging.loading, store.window.rows.length]).toEqual(['orders', false, 3]);
  });
});

describe('the grid store: overlapping switches', () => {
  it('an open asked while a show waits for its variables wins', async () => {
    let release: () => void = () => {};
    const gate = new Promise<void>((r) => (release = r));
    fakeEngine(3, {
      list_variables: async () => {
        await gate;
        return { response: 'variables', data: [] };
      },
    });
    const store = new GridStore();
    const find: FindInput = { requests: [{ criteria: [{ field: 'name', variable: '_var_1', test: 'is', value: { type: 'null' } }] }] };
    try {
      const showing = store.show('people', find, 'By name');
      await store.open('orders');
      release();
      await showing;
      expect([store.table, store.find, store.findName]).toEqual(['orders', null, null]);
    } finally {
      variables.reset();
    }
  });
});

describe('the grid store: leaving with unsaved changes', () => {
  it.each([
    { case: 'settled in the conflict view', away: (s: GridStore) => s.session.takeTheirs(1) },
    { case: 'typed back to what the record holds', away: (s: GridStore) => s.edit(1, 'name', text('P1')) },
    { case: 'let go of', away: (s: GridStore) => s.session.letGoOf(1) },
  ])('the waiting move goes ahead when the changes are $case', async ({ away }) => {
    const { store } = await opened();
    const moves: string[] = [];
    store.edit(1, 'name', text('x'));
    store.guard.leaveThen(
      () => moves.push('went'),
      () => moves.push('stayed'),
    );
    await settle();
    expect([moves, store.guard.leaving !== null]).toEqual([[], true]);
    away(store);
    await settle();
    expect([moves, store.guard.leaving]).toEqual([['went'], null]);
  });

  it('goes ahead when a lost lock drops the changes', async () => {
    vi.useFakeTimers();
    let holder = 'Me';
    const { store } = await opened(3, { lock_record: () => ({ response: 'lock', data: { yours: holder === 'Me', holder } }) });
    const moves: string[] = [];
    store.edit(1, 'name', text('x'));
    await vi.advanceTimersByTimeAsync(0);
    store.guard.leaveThen(
      () => moves.push('went'),
      () => moves.push('stayed'),
    );
    holder = 'Cy';
    await vi.advanceTimersByTimeAsync(lockRenewal);
    expect([moves, store.guard.leaving]).toEqual([['went'], null]);
  });

  it.each([
    { case: 'saving', answer: (s: GridStore) => s.guard.leaveSaving() },
    { case: 'discarding', answer: (s: GridStore) => s.guard.leaveDiscarding() },
  ])("the dialog's own $case moves once", async ({ answer }) => {
    const { store } = await opened();
    const moves: string[] = [];
    store.edit(1, 'name', text('x'));
    store.guard.leaveThen(
      () => moves.push('went'),
      () => moves.push('stayed'),
    );
    await answer(store);
    await settle();
    expect(moves).toEqual(['went']);
  });

  it('a failed save keeps the move waiting', async () => {
    const { store } = await opened(3, {
      commit_edit: () => {
        throw { error: 'invalid', data: { message: 'no' } };
      },
    });
    const moves: string[] = [];
    store.edit(1, 'name', text('x'));
    store.guard.leaveThen(
      () => moves.push('went'),
      () => moves.push('stayed'),
    );
    await store.guard.leaveSaving();
    await settle();
    expect([moves, store.guard.leaving !== null]).toEqual([[], true]);
    store.guard.leaveStaying();
    expect(moves).toEqual(['stayed']);
  });
});

describe('the grid store: stranded records', () => {
  const joins = [
    { name: 'orders of', from: { table: 'people', fields: ['name'] }, to: { table: 'orders', fields: ['person'] }, from_many: 'one', to_many: 'many' },
    { name: 'self', from: { table: 'people', fields: ['name'] }, to: { table: 'people', fields: ['name'] }, from_many: 'one', to_many: 'many' },
  ];
  const related =
    (count: number): Handler =>
    () => ({ response: 'rows', data: { columns: [], rows: [], offset: 0, total: count, table_total: count } });
  const withJoins = (count: number) => ({ list_relationships: () => ({ response: 'relationships', data: joins }) as Response, related_rows: related(count) });

  it.each([
    { answer: false, commits: 0, result: false },
    { answer: true, commits: 1, result: true },
  ])('asks before a deletion strands related records; answering $answer', async ({ answer, commits, result }) => {
    const { engine, store } = await opened(3, withJoins(2));
    store.toggleDelete(1);
    const carried: { answer?: boolean } = {};
    const saving = store.session.save({ stranding: carried });
    await vi.waitFor(() => expect(store.session.stranding).not.toBeNull());
    expect(store.session.stranding!.stranded).toEqual([{ how: 'deleting', record: 'P1', fields: [], count: 2, table: 'orders' }]);
    expect(await store.session.save()).toBe(false);
    store.session.answerStranding(answer);
    expect(await saving).toBe(result);
    expect(carried.answer).toBe(answer);
    expect(store.session.stranding).toBeNull();
    expect(engine.named('commit_edit')).toHaveLength(commits);
    expect(engine.named('related_rows').map((c) => c.args)).toEqual([{ relationship: 'orders of', table: 'people', id: 1, sort: [], offset: 0, limit: 1 }]);
  });

  it('asks nothing for a change that leaves the join fields alone, when nothing is related, or when already answered', async () => {
    const { engine, store } = await opened(3, withJoins(0));
    store.edit(1, 'visits', whole(4));
    expect(await store.session.save()).toBe(true);
    expect(engine.named('related_rows')).toEqual([]);
    store.edit(2, 'name', text('Bo'));
    expect(await store.session.save()).toBe(true);
    expect(engine.named('related_rows')).toHaveLength(1);
    store.edit(3, 'name', text('Cy'));
    expect(await store.session.save({ stranding: { answer: true } })).toBe(true);
    expect(engine.named('related_rows')).toHaveLength(1);
  });
});
