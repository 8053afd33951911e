import { describe, expect, it, vi } from 'vitest';
import type { Related, Value } from '../../../wire/protocol';
import { relationships } from '../../../app/relationships.svelte';
import { grid, lockRenewal } from './grid.svelte';
import { normalDecimal, sameValue } from '../../../values/rowValues';
import { tableDef } from '../../../testing/records';
import { connection } from '../../../app/connection.svelte';
import { hostSilentAfter } from './changeSaving.svelte';
import { people, text, whole, row, type Handler, opened, settle, resetAroundEachTest } from './gridStoreTestKit';

resetAroundEachTest();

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
    store.session.editDraft(key, 'name', text('New'));
    vi.useRealTimers();
    expect(engine.named('commit_edit')).toEqual([]);
    // The record both changed and marked counts twice, but is sent as one delete.
    expect(store.session.changeCount).toBe(5);
    expect(await store.session.save()).toBe(true);
    expect(engine.named('commit_edit').map((c) => c.args)).toEqual([
      {
        table: 'people',
        edits: [
          { edit: 'insert', values: { joined: { type: 'date', value: '2026-03-01' }, name: text('New') } },
          { edit: 'update', id: 1, version: 1, values: { visits: whole(4) } },
          { edit: 'update', id: 3, version: 1, values: { name: text('Zed') } },
          { edit: 'delete', id: 2, version: 1 },
        ],
        refuse_stranding: true,
      },
    ]);
    expect(store.session.dirty).toBe(false);
    expect(store.session.lastInserted).toEqual([10]);
    expect(store.session.undoable).toEqual({ ids: [2] });
    expect(
      engine
        .named('unlock_record')
        .map((c) => c.args!.id)
        .sort(),
    ).toEqual([1, 2, 3]);
  });

  // After a cut the news of the link dialled again tells her own lock late: it never marks the record held. The
  // engine says whose a lock is by the account; a namesake's is another's. A host from before that says only the
  // holder's name.
  it.each([
    { holder: 'Me', yours: true, held: false },
    { holder: 'Me', yours: false, held: true },
    { holder: 'Bo', yours: false, held: true },
    { holder: 'Me', yours: undefined, held: false },
    { holder: 'Bo', yours: undefined, held: true },
  ])('a lock of $holder (yours: $yours) heard at her desk marks the record held: $held', async ({ holder, yours, held }) => {
    connection.remote = { database: 'Office', signed_in_as: 'Me' } as never;
    try {
      const { store } = await opened(3);
      store.marks.markBusy(2, holder, yours);
      expect(store.marks.busy[2] !== undefined).toBe(held);
    } finally {
      connection.remote = null;
    }
  });

  it.each([
    { at: 'a host that answers late', remote: true, late: hostSilentAfter + 1000, silent: true },
    { at: 'a host that answers in time', remote: true, late: hostSilentAfter - 1000, silent: false },
    { at: 'this computer, however slow', remote: false, late: hostSilentAfter + 1000, silent: false },
  ])('a save at $at says the host is not answering only past the wait, and then when it was stored', async ({ remote, late, silent }) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    connection.remote = remote ? ({ database: 'Office' } as never) : null;
    try {
      let answer: () => void = () => {};
      const { store } = await opened(3, {
        commit_edit: () => new Promise((resolve) => (answer = () => resolve({ response: 'committed', data: { inserted: [], updated: 1, deleted: 0 } }))),
        // The host stamped the record when it stored it, which a late answer comes long after.
        read_records: () => ({
          response: 'records',
          data: {
            columns: ['visits'],
            rows: [
              { id: 2, version: 2, values: [whole(9)], audit: { created_at: null, created_by: null, updated_at: '2026-01-02 01:31:02', updated_by: 'Me' } },
            ],
          },
        }),
      });
      store.edit(2, 'visits', whole(9));
      const saving = store.session.save();
      await vi.advanceTimersByTimeAsync(late);
      expect(store.session.hostSilent).toBe(silent);
      expect(store.session.pending[2]).toBeDefined();
      answer();
      expect(await saving).toBe(true);
      expect(store.session.hostSilent).toBe(false);
      expect(store.session.storedLate !== null).toBe(silent);
      if (silent) expect(store.session.storedLate!.toISOString()).toBe('2026-01-02T01:31:02.000Z');
    } finally {
      connection.remote = null;
    }
  });

  it.each([
    { case: 'still on the page', after: [1, 2, 3], inSight: true, told: 0, asked: 0 },
    { case: 'moved to another page by the sort', after: [1, 3], inSight: true, told: 0, asked: 1 },
    { case: 'now outside what the person may see', after: [1, 3], inSight: false, told: 1, asked: 1 },
  ])('a changed record $case: saved, and said so only when it left what the person sees', async ({ after, inSight, told, asked }) => {
    const { engine, store } = await opened(3, {
      commit_edit: () => ({ response: 'committed', data: { inserted: [], updated: 1, deleted: 0 } }),
      read_records: (a) => ({
        response: 'records',
        data: { columns: ['name', 'visits', 'joined'], rows: inSight ? (a.ids as number[]).map((id) => row(id, 2)) : [] },
      }),
    });
    store.edit(2, 'visits', whole(9));
    engine.setRows(() => after.map((id) => row(id, 2)));
    expect(await store.session.save()).toBe(true);
    expect(store.session.savedOutOfSight).toBe(told);
    expect(engine.named('read_records').map((c) => c.args)).toEqual(asked ? [{ table: 'people', ids: [2] }] : []);
  });

  it('reads the changed records the page no longer shows a thousand at a time, the most one reading answers', async () => {
    const ids = Array.from({ length: 1203 }, (_, i) => i + 1);
    const { engine, store } = await opened(1203, {
      commit_edit: () => ({ response: 'committed', data: { inserted: [], updated: ids.length, deleted: 0 } }),
      // Every other record is still in sight.
      read_records: (a) => ({
        response: 'records',
        data: { columns: ['name', 'visits', 'joined'], rows: (a.ids as number[]).filter((id) => id % 2 === 0).map((id) => row(id, 2)) },
      }),
    });
    for (const id of ids) store.session.pending[id] = { version: 1, values: { visits: whole(id) } };
    engine.setRows(() => []);
    expect(await store.session.save()).toBe(true);
    expect(store.session.savedOutOfSight).toBe(602);
    expect(engine.named('read_records').map((c) => (c.args!.ids as number[]).length)).toEqual([1000, 203]);
  });

  it('typing a value back removes the pending field and lets go of the lock, which nothing holds any more', async () => {
    const { engine, store } = await opened();
    store.edit(1, 'name', text('Other'));
    store.edit(1, 'visits', whole(5));
    store.edit(1, 'name', text('P1'));
    expect(store.session.held).toEqual([1]);
    store.edit(1, 'visits', whole(0));
    expect(store.session.pending).toEqual({});
    expect(store.session.held).toEqual([]);
    expect(engine.named('lock_record')).toHaveLength(1);
    expect(engine.named('unlock_record').map((c) => c.args!.id)).toEqual([1]);
  });

  it('takes back the unsaved cell changes one at a time, last first, letting go of a lock nothing holds any more', async () => {
    const { engine, store } = await opened();
    store.edit(1, 'name', text('A'));
    store.edit(2, 'visits', whole(5));
    store.edit(1, 'name', text('B'));
    const key = store.addDraft();
    store.session.editDraft(key, 'name', text('New'));
    store.session.takeTheirs(2);
    const unlocked = () => engine.named('unlock_record').map((c) => c.args!.id);
    expect(unlocked()).toEqual([2]);
    expect(store.session.takeBack()).toBe(true);
    expect(store.session.drafts.map((d) => d.values)).toEqual([{}]);
    expect(store.session.takeBack()).toBe(true);
    expect(store.session.pending[1]?.values).toEqual({ name: text('A') });
    // The change of record 2 was dropped already: the next one back is record 1's first.
    expect(store.session.takeBack()).toBe(true);
    expect(store.session.pending).toEqual({});
    expect(unlocked()).toEqual([2, 1]);
    expect(store.session.canTakeBack()).toBe(false);
    expect(store.session.takeBack()).toBe(false);
    // Discarding leaves nothing to take back.
    store.edit(3, 'name', text('C'));
    store.session.discard();
    expect(store.session.canTakeBack()).toBe(false);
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
    await store.paging.reload();
    const [big, bigVersion, plain] = store.window.rows;
    expect([store.canEdit(big!), store.canEdit(bigVersion!), store.canEdit(plain!)]).toEqual([false, false, true]);
    store.edit(5, 'name', text('x'));
    store.toggleDelete(5);
    expect(store.session.dirty).toBe(false);
    expect(engine.named('lock_record')).toEqual([]);
  });

  it('ignores edits of records that somebody else is editing until they are freed', async () => {
    const { store } = await opened();
    store.marks.markBusy(2, 'Bo');
    store.edit(2, 'name', text('x'));
    store.toggleDelete(2);
    expect(store.session.dirty).toBe(false);
    store.marks.markFreed(2);
    store.toggleDelete(2);
    expect(store.session.deleting).toEqual({ 2: 1 });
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
    store.session.discard();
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
    expect(Object.keys(store.session.pending)).toEqual(['1', '2']);
    holder = 'Cy';
    await vi.advanceTimersByTimeAsync(lockRenewal);
    expect(Object.keys(store.session.pending)).toEqual(['1']);
    expect(store.session.lockedBy).toEqual({ 2: 'Cy' });
    store.edit(2, 'name', text('again'));
    expect(store.session.pending[2]).toBeUndefined();
  });

  it('keeps the changes of a lost lock while a record loop runs', async () => {
    const { store } = await opened(3, { lock_record: () => ({ response: 'lock', data: { yours: false, holder: 'Cy' } }) });
    const end = store.visits.begin(store.table, () => {});
    store.edit(1, 'name', text('a'));
    await settle();
    end();
    expect(store.session.pending[1]?.values).toEqual({ name: text('a') });
    expect(store.session.lockedBy).toEqual({ 1: 'Cy' });
  });
});

describe('the grid store: typing before the cell is left', () => {
  it('takes the record lock at the first key, once, and not for a record somebody else is editing', async () => {
    const { engine, store } = await opened();
    store.beginTyping(1, 'name');
    store.beginTyping(1, 'visits');
    expect(engine.named('lock_record').map((c) => c.args!.id)).toEqual([1]);
    expect(store.session.dirty).toBe(false);
    store.marks.markBusy(2, 'Bo');
    store.beginTyping(2, 'name');
    expect(engine.named('lock_record').map((c) => c.args!.id)).toEqual([1]);
  });

  it.each([
    { ending: 'typing ends without a change', other: (_: typeof grid) => {}, freed: [1] },
    { ending: 'the typed value is the one read', other: (_: typeof grid) => {}, freed: [1], edit: true },
    { ending: 'typing ends while another field holds a change', other: (g: typeof grid) => g.edit(1, 'visits', whole(9)), freed: [] },
    { ending: 'typing ends while the record is marked for deletion', other: (g: typeof grid) => g.toggleDelete(1), freed: [] },
    { ending: 'typing ends while another field is being typed in', other: (g: typeof grid) => g.beginTyping(1, 'visits'), freed: [] },
  ])('lets go of the record lock when $ending only when nothing else holds it', async ({ other, freed, edit }) => {
    const { engine, store } = await opened();
    store.beginTyping(1, 'name');
    other(store);
    await settle();
    if (edit) store.edit(1, 'name', text('P1'));
    else store.session.endTyping(1, 'name');
    expect(engine.named('unlock_record').map((c) => c.args!.id)).toEqual(freed);
    expect(store.session.holds('people', 1)).toBe(freed.length === 0);
  });

  it('lets go of a lock when the deletion mark is taken back, and of every lock when the page goes away', async () => {
    const { engine, store } = await opened();
    store.toggleDelete(2);
    store.toggleDelete(2);
    expect(engine.named('unlock_record').map((c) => c.args!.id)).toEqual([2]);
    store.beginTyping(1, 'name');
    store.edit(3, 'name', text('Changed'));
    store.session.letGoOfLocks();
    expect(
      engine
        .named('unlock_record')
        .map((c) => c.args!.id)
        .sort(),
    ).toEqual([1, 2, 3]);
  });

  // Somebody else saves the record between the first key and leaving the cell.
  it.each([
    { meanwhile: 'the same field', now: () => row(1, 2, 'Theirs'), version: 1 },
    { meanwhile: 'another field', now: () => ({ ...row(1, 2), values: [text('P1'), whole(7), { type: 'null' as const }] }), version: 2 },
    { meanwhile: 'nothing', now: () => row(1, 1), version: 1 },
  ])('a value typed while $meanwhile changed is saved against version $version', async ({ now, version }) => {
    const { engine, store } = await opened();
    store.beginTyping(1, 'name');
    engine.setRows(() => [now(), row(2), row(3)]);
    await store.paging.read();
    store.edit(1, 'name', text('Mine'));
    expect(store.session.pending[1]).toEqual({ version, values: { name: text('Mine') } });
  });

  it('a change begun on a version somebody else changed comes back as a conflict, not over their text', async () => {
    let stored = row(1, 1, 'Note');
    const { engine, store } = await opened(3, {
      commit_edit: (a) => {
        const [edit] = a.edits as { version: number }[];
        if (edit!.version !== stored.version) throw { error: 'stale', data: { table: 'people', rows: [1] } };
        return { response: 'committed', data: { inserted: [], updated: 1, deleted: 0 } };
      },
    });
    engine.setRows(() => [stored, row(2), row(3)]);
    await store.paging.read();
    store.beginTyping(1, 'name');
    stored = row(1, 2, 'Note — Clara called');
    await store.paging.read();
    store.edit(1, 'name', text('Note — Ben wrote'));
    expect(await store.session.save()).toBe(false);
    expect(store.session.conflicts.map((c) => c.fields.map((f) => [f.mine, f.theirs]))).toEqual([[[text('Note — Ben wrote'), text('Note — Clara called')]]]);
  });

  it('a lock somebody else took first keeps the typed value out', async () => {
    const { store } = await opened(3, { lock_record: () => ({ response: 'lock', data: { yours: false, holder: 'Clara Clerk' } }) });
    store.beginTyping(1, 'name');
    await settle();
    expect(store.session.lockedBy).toEqual({ 1: 'Clara Clerk' });
    store.edit(1, 'name', text('Mine'));
    expect(store.session.dirty).toBe(false);
  });
});

describe('the grid store: filling a field', () => {
  it('asks one question at a time; a second question answers the first no', async () => {
    const { store } = await opened();
    const first = store.filler.ask('Visits', 3, false);
    const second = store.filler.ask('Visits', 4, true);
    expect(await first).toBe(false);
    expect(store.filler.filling).toMatchObject({ field: 'Visits', count: 4, again: true });
    store.filler.answer(true);
    expect([await second, store.filler.filling]).toEqual([true, null]);
  });

  it("fills, reads again, keeps the outcome, and takes the records it changed as the person's own", async () => {
    const { engine, store } = await opened(3, { fill_field: () => ({ response: 'filled', data: { changed: 2 } }) });
    engine.setRows(() => [row(1, 2), row(2, 1), row(3, 2)]);
    expect(await store.filler.fill('visits', '[Visits] + 1', 3, 'Visits')).toBe(2);
    expect(engine.named('fill_field')[0]!.args).toEqual({ table: 'people', find: null, field: 'visits', formula: '[Visits] + 1', expect: 3 });
    expect(store.filler.filled).toEqual({ field: 'Visits', changed: 2 });
    store.marks.markChanged([1, 2, 3]);
    expect(store.marks.justChanged).toEqual({ 2: true });
  });

  it('passes a failure on', async () => {
    const { store } = await opened(3, {
      fill_field: () => {
        throw { error: 'invalid', data: { message: 'no' } };
      },
    });
    await expect(store.filler.fill('visits', '1', 3, 'Visits')).rejects.toMatchObject({ kind: 'invalid' });
    expect(store.filler.filled).toBeNull();
  });
});

describe('the grid store: changes held and let go', () => {
  it('keepHeld puts a change back only when the record has none; letGoOf drops it with its lock', async () => {
    const { engine, store } = await opened();
    store.session.keepHeld(1, { version: 1, values: { name: text('kept') } });
    store.edit(2, 'name', text('newer'));
    store.session.keepHeld(2, { version: 1, values: { name: text('older') } });
    expect([store.session.pending[1]?.values, store.session.pending[2]?.values]).toEqual([{ name: text('kept') }, { name: text('newer') }]);
    expect(store.session.held).toEqual([1, 2]);
    store.toggleDelete(3);
    store.session.letGoOf(1);
    store.session.letGoOf(3);
    store.session.letGoOf(3);
    expect([Object.keys(store.session.pending), store.session.deleting, store.session.held]).toEqual([['2'], {}, [2]]);
    expect(engine.named('unlock_record').map((c) => c.args!.id)).toEqual([1, 3]);
  });
});

describe('the grid store: calculated fields that move with a change', () => {
  const withLabel = tableDef({
    ...people,
    fields: [
      ...people.fields,
      { ident: 'label', display_name: 'Label', field_type: { kind: 'text' }, calculated: true, formula: "[Name] & '!'" },
      { ident: 'broken', display_name: 'Broken', field_type: { kind: 'text' }, calculated: true, formula: '[Nope]' },
      { ident: 'deep', display_name: 'Deep', field_type: { kind: 'text' }, calculated: true, formula: '[Label]' },
    ],
  });
  const labelled = (more: Record<string, Handler> = {}) => opened(3, { describe_table: () => ({ response: 'table', data: withLabel }), ...more });

  it.each<{ ident: string; values: Record<string, Value>; moves: boolean }>([
    { ident: 'label', values: { name: text('x') }, moves: true },
    { ident: 'label', values: { visits: whole(1) }, moves: false },
    { ident: 'name', values: { name: text('x') }, moves: false },
    { ident: 'broken', values: { name: text('x') }, moves: false },
    { ident: 'deep', values: { name: text('x') }, moves: false },
  ])('$ident moves with $values: $moves', async ({ ident, values, moves }) => {
    const { store } = await labelled();
    expect(store.session.movesWith(ident, values)).toBe(moves);
  });

  it('movedBy sees a field changed directly or through its formula', async () => {
    const { store } = await labelled();
    store.edit(1, 'name', text('x'));
    expect([
      store.session.movedBy(1, 'name'),
      store.session.movedBy(1, 'label'),
      store.session.movedBy(1, 'visits'),
      store.session.movedBy(2, 'label'),
    ]).toEqual([true, true, false, false]);
  });

  // This release's engine sees the worked-out join value change itself; an older host leaves it to the page.
  it('at an older host, asks about stranded records when a join field moves through its formula', async () => {
    const join: Related = {
      name: 'tags of',
      from: { table: 'people', fields: ['label'] },
      to: { table: 'tags', fields: ['label'] },
      from_table_name: 'People',
      to_table_name: 'Tags',
      from_field_names: ['Label'],
      to_field_names: ['Label'],
      from_many: 'one',
      to_many: 'several',
    };
    const { store } = await labelled({
      list_relationships: () => ({ response: 'relationships', data: [join] }),
      related_rows: () => ({ response: 'rows', data: { columns: [], rows: [], offset: 0, total: 2, table_total: 2 } }),
      commit_edit: (a) => {
        if (a.refuse_stranding === true) throw { error: 'invalid', data: { message: 'older', said: { key: 'net.olderHost', params: {} } } };
        return { response: 'committed', data: { inserted: [], updated: 1, deleted: 0 } };
      },
    });
    store.edit(1, 'name', text('x'));
    const saving = store.session.save();
    await vi.waitFor(() => expect(store.session.stranding).not.toBeNull());
    expect(store.session.stranding!.stranded).toEqual([{ how: 'changing', record: 'P1', fields: ['Label'], count: 2, table: 'tags' }]);
    store.session.answerStranding(false);
    expect(await saving).toBe(false);
  });
});
