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
  const committed = { response: 'committed', data: { inserted: [], updated: 0, deleted: 0 } } as Response;
  const olderHost = { error: 'invalid', data: { message: 'older', said: { key: 'net.olderHost', params: {} } } };
  // This release's host refuses a commit asked to refuse stranding, naming what it would strand (here,
  // through the first edit); an older one cannot be asked, so the desk refuses to send it and the page
  // asks for each relationship and record.
  const roads = {
    'this release': (count: number): Record<string, Handler> => ({
      commit_edit: (a) => {
        if (a.refuse_stranding !== true || count === 0) return committed;
        const edit = (a.edits as { edit: string }[])[0]!;
        const fields = edit.edit === 'delete' ? [] : ['name'];
        throw {
          error: 'conflict',
          data: {
            what: 'strands',
            said: { key: 'record.strands', params: { count: String(count) } },
            stranded: [{ at: 0, relationship: 'orders of', table: 'orders', count, fields }],
          },
        };
      },
    }),
    'an older host': (count: number): Record<string, Handler> => ({
      list_relationships: () => ({ response: 'relationships', data: joins }) as Response,
      related_rows: () => ({ response: 'rows', data: { columns: [], rows: [], offset: 0, total: count, table_total: count } }),
      commit_edit: (a) => {
        if (a.refuse_stranding === true) throw olderHost;
        return committed;
      },
    }),
  };
  const sentWith = (engine: ReturnType<typeof fakeEngine>) => engine.named('commit_edit').map((c) => c.args.refuse_stranding === true);

  it.each([
    { road: 'this release', answer: false, commits: [true], asks: 0, result: false },
    { road: 'this release', answer: true, commits: [true, false], asks: 0, result: true },
    { road: 'an older host', answer: false, commits: [true], asks: 1, result: false },
    { road: 'an older host', answer: true, commits: [true, false], asks: 1, result: true },
  ] as const)('at $road, asks before a deletion strands related records; answering $answer', async ({ road, answer, commits, asks, result }) => {
    const { engine, store } = await opened(3, roads[road](2));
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
    expect(store.session.saveError).toBeNull();
    expect(sentWith(engine)).toEqual(commits);
    expect(engine.named('related_rows').map((c) => c.args)).toEqual(
      asks ? [{ relationship: 'orders of', table: 'people', id: 1, sort: [], offset: 0, limit: 1 }] : [],
    );
  });

  it.each(['this release', 'an older host'] as const)(
    'at %s, asks nothing for a change that leaves the join fields alone, when nothing is related, or when already answered',
    async (road) => {
      const { engine, store } = await opened(3, roads[road](0));
      store.edit(1, 'visits', whole(4));
      expect(await store.session.save()).toBe(true);
      store.edit(2, 'name', text('Bo'));
      expect(await store.session.save()).toBe(true);
      store.edit(3, 'name', text('Cy'));
      expect(await store.session.save({ stranding: { answer: true } })).toBe(true);
      expect(store.session.stranding).toBeNull();
      // One request each on this release; an older host is asked only about the change of a join field.
      expect(sentWith(engine)).toEqual(road === 'this release' ? [true, true, false] : [true, false, true, false, false]);
      expect(engine.named('related_rows')).toHaveLength(road === 'this release' ? 0 : 1);
    },
  );

  it('a changed join field is named as the table shows it, and a refusal of another kind stays a refusal', async () => {
    const strands = roads['this release'](1).commit_edit!;
    let held = false;
    const { engine, store } = await opened(3, {
      commit_edit: (a) => {
        if (held) throw { error: 'invalid', data: { message: 'held', said: { key: 'lock.held', params: { holder: 'Mo' } }, at: 0 } };
        return strands(a);
      },
    });
    store.edit(2, 'name', text('Bo'));
    const saving = store.session.save();
    await vi.waitFor(() => expect(store.session.stranding).not.toBeNull());
    expect(store.session.stranding!.stranded).toEqual([{ how: 'changing', record: 'P2', fields: ['Name'], count: 1, table: 'orders' }]);
    store.session.answerStranding(false);
    expect(await saving).toBe(false);
    expect(store.session.pending[2]?.values).toEqual({ name: text('Bo') });
    held = true;
    expect(await store.session.save()).toBe(false);
    expect([store.session.stranding, store.session.saveError?.cause.data]).toEqual([
      null,
      expect.objectContaining({ said: { key: 'lock.held', params: { holder: 'Mo' } } }),
    ]);
    expect(sentWith(engine)).toEqual([true, true]);
  });
});
