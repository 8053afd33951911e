import { describe, expect, it, vi } from 'vitest';
import { grid } from './grid.svelte';
import { connection } from '../../../app/connection.svelte';
import { people, text, whole, row, type Handler, opened, resetAroundEachTest } from './gridStoreTestKit';

resetAroundEachTest();

describe('the grid store: stale saves and conflicts', () => {
  const staleOn =
    (ids: number[]): Handler =>
    () => {
      throw { error: 'stale', data: { table: 'people', rows: ids } };
    };

  it('keeps every change after a stale refusal and re-reads the page', async () => {
    const { engine, store } = await opened(3, { commit_edit: staleOn([1]) });
    store.edit(1, 'name', text('Mine'));
    store.toggleDelete(2);
    engine.setRows(() => [row(1, 2, 'Theirs'), row(2), row(3)]);
    expect(await store.session.save()).toBe(false);
    expect(store.session.stale).toEqual([1]);
    expect(store.session.saveError?.kind).toBe('stale');
    expect(store.session.pending[1]).toEqual({ version: 1, values: { name: text('Mine') } });
    expect(store.session.deleting).toEqual({ 2: 1 });
    expect(store.session.conflicts).toEqual([
      {
        rowId: 1,
        by: 'Ann',
        ownSave: false,
        wentBack: false,
        gone: false,
        deleting: false,
        fields: [{ field: people.fields[0], mine: text('Mine'), theirs: text('Theirs') }],
      },
    ]);
  });

  // A conflict's rival is another person's save: the same person's save at another page, or a record a restore
  // put back below the version typed on, names nobody; a desk signed in as somebody else still names Ann.
  it.each([
    { what: 'another person saved it', me: 'Ben Booker', now: 2, rival: 'Ann', ownSave: false, wentBack: false },
    { what: 'the person saved it at another page', me: 'Ann', now: 2, rival: null, ownSave: true, wentBack: false },
    { what: 'a restore put it back', me: 'Ben Booker', now: 0, rival: null, ownSave: false, wentBack: true },
    { what: 'a restore put back the person’s own save', me: 'Ann', now: 0, rival: null, ownSave: false, wentBack: true },
  ])('names the rival only when another person saved: $what', async ({ me, now, rival, ownSave, wentBack }) => {
    connection.remote = { database: 'Office', server: 'host', signed_in_as: me, address: '127.0.0.1:1', database_id: null };
    try {
      const { engine, store } = await opened(3, { commit_edit: staleOn([1]) });
      store.edit(1, 'name', text('Mine'));
      engine.setRows(() => [row(1, now, 'Theirs'), row(2), row(3)]);
      expect(await store.session.save()).toBe(false);
      expect(store.session.conflicts.map((c) => ({ by: c.by, ownSave: c.ownSave, wentBack: c.wentBack }))).toEqual([{ by: rival, ownSave, wentBack }]);
    } finally {
      connection.remote = null;
    }
  });

  it('keepMine saves against the version read now; takeTheirs drops the change and releases the lock', async () => {
    const { engine, store } = await opened(3, { commit_edit: staleOn([1, 2]) });
    store.edit(1, 'name', text('Mine'));
    store.edit(2, 'name', text('Mine too'));
    engine.setRows(() => [row(1, 5, 'Theirs'), row(2, 6), row(3)]);
    await store.session.save();
    store.session.keepMine(1);
    expect(store.session.pending[1]!.version).toBe(5);
    expect(store.session.saveError?.kind).toBe('stale');
    store.session.takeTheirs(2);
    expect(store.session.pending[2]).toBeUndefined();
    expect(store.session.stale).toEqual([]);
    expect(store.session.saveError).toBeNull();
    expect(engine.named('unlock_record').map((c) => c.args!.id)).toEqual([2]);
  });

  it('an edit of a stale record uses the version read now and settles it', async () => {
    const { engine, store } = await opened(3, { commit_edit: staleOn([1]) });
    store.edit(1, 'name', text('Mine'));
    engine.setRows(() => [row(1, 3, 'Theirs'), row(2), row(3)]);
    await store.session.save();
    store.edit(1, 'visits', whole(2));
    expect(store.session.pending[1]).toEqual({ version: 3, values: { name: text('Mine'), visits: whole(2) } });
    expect(store.session.stale).toEqual([]);
  });

  it('takeTheirsField drops one field, and the record when none is left', async () => {
    const { store } = await opened(3, { commit_edit: staleOn([1]) });
    store.edit(1, 'name', text('Mine'));
    store.edit(1, 'visits', whole(2));
    await store.session.save();
    store.session.takeTheirsField(1, 'name');
    expect(store.session.pending[1]!.values).toEqual({ visits: whole(2) });
    store.session.takeTheirsField(1, 'visits');
    expect(store.session.pending[1]).toBeUndefined();
    expect(store.session.stale).toEqual([]);
  });

  it('a failed save of another kind keeps the changes and lists nothing as stale', async () => {
    const { store } = await opened(3, {
      commit_edit: () => {
        throw { error: 'invalid', data: { message: 'no', said: null, at: 0 } };
      },
    });
    store.edit(1, 'name', text('x'));
    expect(await store.session.save()).toBe(false);
    expect([store.session.saveError?.kind, store.session.stale, store.session.dirty]).toEqual(['invalid', [], true]);
  });
});

describe('the grid store: undo and notices', () => {
  it('puts deleted records back, and a not_found answer clears the offer', async () => {
    let answer: Handler = () => ({ response: 'committed', data: { inserted: [2], updated: 0, deleted: 0 } });
    const { engine, store } = await opened(3, { restore_deleted: (a) => answer(a) });
    store.session.offerUndo('people', [2]);
    expect(await store.session.undo()).toBe(true);
    expect(store.session.restored).toBe(1);
    expect(engine.named('restore_deleted')[0]!.args).toEqual({ table: 'people', ids: [2] });
    answer = () => {
      throw { error: 'not_found', data: { what: 'record', said: null } };
    };
    store.session.offerUndo('people', [3]);
    expect(await store.session.undo()).toBe(false);
    expect([store.session.undoable, store.session.undoError?.kind]).toEqual([null, 'not_found']);
  });

  it('does not mark a record the person just saved; a second notice does, for 5 s', async () => {
    vi.useFakeTimers();
    const { store } = await opened();
    store.edit(1, 'name', text('x'));
    await store.session.save();
    store.marks.markChanged([1]);
    expect(store.marks.justChanged).toEqual({});
    store.marks.markChanged([1]);
    expect(store.marks.justChanged).toEqual({ 1: true });
    store.marks.markDeparted([7, 8]);
    expect(store.marks.departed).toBe(2);
    await vi.advanceTimersByTimeAsync(5000);
    expect([store.marks.justChanged, store.marks.departed]).toEqual([{}, 0]);
  });

  it('asks before leaving with unsaved changes and goes on when told', async () => {
    const { store } = await opened();
    const moves: string[] = [];
    store.guard.leaveThen(
      () => moves.push('went'),
      () => moves.push('stayed'),
    );
    store.edit(1, 'name', text('x'));
    store.guard.leaveThen(
      () => moves.push('went 2'),
      () => moves.push('stayed 2'),
    );
    store.guard.leaveThen(
      () => moves.push('went 3'),
      () => moves.push('stayed 3'),
    );
    expect(moves).toEqual(['went', 'stayed 2']);
    store.guard.leaveDiscarding();
    expect(moves).toEqual(['went', 'stayed 2', 'went 3']);
    expect(store.session.dirty).toBe(false);
  });
});
