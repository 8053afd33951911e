import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeHost, giveServices, resetHost, type Answers } from '../../testing/fakeHost';
import type { FindInput, Related, Response, Row, Value } from '../../wire/protocol';
import { schema } from '../../app/schema.svelte';
import { relationships } from '../../app/relationships.svelte';
import { grid, GridStore, lockRenewal, pageSize } from './grid.svelte';
import { panels } from '../../app/panels.svelte';
import { connection } from '../../app/connection.svelte';
import type { HostConnection } from '../../wire/protocol';
import { normalDecimal, sameValue } from '../../values/rowValues';
import { keepBeyondView, landsApart, pagesOf, rowWindow, rowsBySlot, scrollFor, slotCount } from './rowWindow';
import { variables } from '../../app/variables.svelte';
import { findAgain } from '../../app/findAgain.svelte';
import { audit, tableDef } from '../../testing/records';

const people = tableDef({
  ident: 'people',
  display_name: 'People',
  fields: [
    { ident: 'name', display_name: 'Name', field_type: { kind: 'text' } },
    { ident: 'visits', display_name: 'Visits', field_type: { kind: 'integer' } },
    { ident: 'joined', display_name: 'Joined', field_type: { kind: 'date' }, default_value: { default: 'today' } },
  ],
});

const text = (value: string): Value => ({ type: 'text', value });
const whole = (value: number): Value => ({ type: 'integer', value });

function row(id: number | bigint, version = 1, name = `P${id}`): Row {
  return { id, version, values: [text(name), whole(0), { type: 'null' }], audit: audit({ updated_by: 'Ann' }) };
}

type Handler = (args: Record<string, unknown>) => Response | Promise<Response>;

/** A fake engine: answers by command name; every request is kept in `sent`. */
function fakeEngine(total: number, handlers: Answers = {}) {
  let rowsFor = (offset: number, limit: number): Row[] => Array.from({ length: Math.max(0, Math.min(limit, total - offset)) }, (_, i) => row(offset + i + 1));
  const defaults: Answers = {
    describe_table: () => ({ response: 'table', data: people }),
    query_rows: (a) => ({
      response: 'rows',
      data: {
        columns: ['name', 'visits', 'joined'],
        rows: rowsFor(Number(a.offset ?? 0), a.limit),
        offset: a.offset ?? 0,
        total,
        table_total: total,
      },
    }),
    lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
    unlock_record: () => ({ response: 'done' }),
    commit_edit: () => ({ response: 'committed', data: { inserted: [], updated: 0, deleted: 0 } }),
  };
  const { sent, named } = fakeHost({ ...defaults, ...handlers });
  return {
    sent,
    named,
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

beforeEach(() => {
  schema.reset();
  relationships.reset();
});
afterEach(() => {
  vi.useRealTimers();
  resetHost();
});

describe('the grid store: reading', () => {
  it('reads the first page of 50 with the find and sort', async () => {
    const { engine, store } = await opened(120);
    expect(engine.named('query_rows')[0]!.args).toEqual({ table: 'people', sort: [], offset: 0, limit: 50, find: null });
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

  it.each([
    { case: 'still on the page', after: [1, 2, 3], located: 0, told: 0, asked: 0 },
    { case: 'moved to another page by the sort', after: [1, 3], located: 60, told: 0, asked: 1 },
    { case: 'now outside what the person may see', after: [1, 3], located: null, told: 1, asked: 1 },
  ])('a changed record $case: saved, and said so only when it left what the person sees', async ({ after, located, told, asked }) => {
    const { engine, store } = await opened(3, {
      commit_edit: () => ({ response: 'committed', data: { inserted: [], updated: 1, deleted: 0 } }),
      locate_record: () => ({ response: 'located', data: { position: located } }),
    });
    store.edit(2, 'visits', whole(9));
    engine.setRows(() => after.map((id) => row(id, 2)));
    expect(await store.session.save()).toBe(true);
    expect(store.session.savedOutOfSight).toBe(told);
    expect(engine.named('locate_record').map((c) => c.args)).toEqual(asked ? [{ table: 'people', id: 2, find: null, sort: [], made: null }] : []);
  });

  it('typing a value back removes the pending field but keeps the lock', async () => {
    const { engine, store } = await opened();
    store.edit(1, 'name', text('Other'));
    store.edit(1, 'name', text('P1'));
    expect(store.session.pending).toEqual({});
    expect(store.session.held).toEqual([1]);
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

describe('the grid store: exporting the found records', () => {
  afterEach(() => {
    resetHost();
    connection.remote = null;
  });

  it.each([
    {
      case: 'on this computer: the engine writes the file',
      remote: false,
      chosen: '/home/ann/People.csv',
      sentAs: 'export_csv',
      outcome: { records: 3, path: '/home/ann/People.csv' },
      written: [],
    },
    {
      case: 'on a sharing host: the text comes back and is written here',
      remote: true,
      chosen: '/home/ann/People.csv',
      sentAs: 'export_csv_text',
      outcome: { records: 2, path: '/home/ann/People.csv' },
      written: [['/home/ann/People.csv', 'a,b\n']],
    },
    { case: 'when no file is chosen: nothing is asked', remote: false, chosen: null, sentAs: null, outcome: null, written: [] },
  ])('$case', async ({ remote, chosen, sentAs, outcome, written }) => {
    const { engine, store } = await opened(3, {
      export_csv: () => ({ response: 'exported', data: { records: 3 } }),
      export_csv_text: () => ({ response: 'csv_text', data: { text: 'a,b\n', records: 2 } }),
    });
    const wrote: [string, string][] = [];
    const choose = vi.fn(async () => chosen);
    giveServices({ exportFiles: { choose, write: async (path: string, text: string) => void wrote.push([path, text]) } });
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
    giveServices({ exportFiles: { choose: async () => '/tmp/x.csv', write: async () => undefined } });
    expect(await store.exportCsv()).toBeNull();
    expect(store.paging.error?.message).toContain('disk full');
  });
});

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

describe('the grid store: finds shown', () => {
  const find: FindInput = { requests: [{ criteria: [{ field: 'name', test: 'is', value: text('P1') }], omit: false }] };

  afterEach(() => variables.reset());

  it.each([
    { case: 'a find of its own is remembered', related: null, remember: true, kept: true },
    { case: 'related records are not', related: { record: 'Ann', relationship: 'orders of' }, remember: true, kept: false },
    { case: 'nor a find shown without remembering', related: null, remember: false, kept: false },
  ])('$case for find again', async ({ related, remember, kept }) => {
    fakeEngine(3);
    const store = new GridStore();
    const table = `people-${String(kept)}-${String(remember)}`;
    await store.show(table, find, 'Mine', related, null, remember);
    expect(findAgain.lastFor(table)).toEqual(kept ? { table, find, name: 'Mine' } : null);
    expect(store.relatedTo).toEqual(related);
  });

  it("fills in the find's variables and names the empty ones; a find without variables goes as it is", async () => {
    const engine = fakeEngine(3, {
      list_variables: () => ({
        response: 'variables',
        data: [
          { ident: '_var_1', name: 'Town', field_type: { kind: 'text', max_len: null }, starts: text('Oslo') },
          { ident: '_var_2', name: 'Least', field_type: { kind: 'integer' } },
        ],
      }),
    });
    const store = new GridStore();
    await store.show('people', find, null);
    expect(engine.named('list_variables')).toEqual([]);
    expect(store.find).toBe(find);
    const withVariables: FindInput = {
      requests: [
        {
          criteria: [
            { field: 'name', variable: '_var_1', test: 'contains', value: '' },
            { field: 'visits', variable: '_var_2', test: 'at_least', value: whole(0) },
          ],
          omit: false,
        },
      ],
    };
    await store.show('people', withVariables, 'By town');
    // A text test takes the variable's value as plain text.
    const sent = { requests: [{ criteria: [{ field: 'name', test: 'contains', value: 'Oslo' }], omit: false }] };
    expect(store.find).toEqual(sent);
    expect(store.leftOut).toEqual(['Least']);
    expect(engine.named('query_rows').at(-1)!.args.find).toEqual(sent);
  });

  it('goBack returns to the find, sort and record the related records were opened from', async () => {
    const engine = fakeEngine(120, { locate_record: () => ({ response: 'located', data: { position: 76 } }) });
    const store = new GridStore();
    expect(await store.goBack()).toBeNull();
    const back = { table: 'people', find, findName: 'Mine', sort: [{ field: 'name', descending: true }], id: 77 };
    await store.show('orders', { requests: [] }, null, { record: 'P77', relationship: 'orders of', back });
    const before = findAgain.lastFor('people');
    engine.sent.length = 0;
    expect(await store.goBack()).toEqual(back);
    expect([store.table, store.find, store.findName, store.relatedTo, store.sort]).toEqual(['people', find, 'Mine', null, back.sort]);
    expect([store.paging.offset, store.place.currentRow?.id]).toEqual([50, 77]);
    expect(findAgain.lastFor('people')).toEqual(before);
    expect(engine.named('query_rows').map((c) => c.args!.sort)).toEqual([[], back.sort, back.sort]);
  });

  it('goBack without a find opens the table afresh', async () => {
    fakeEngine(3);
    const store = new GridStore();
    await store.show('orders', { requests: [] }, null, { record: 'P1', relationship: 'orders of', back: { table: 'people' } });
    await store.goBack();
    expect([store.table, store.find, store.relatedTo]).toEqual(['people', null, null]);
  });

  it('sorts by one field, reports the key of a field and lists the ids found', async () => {
    const engine = fakeEngine(3, { found_ids: () => ({ response: 'ids', data: [3, 1, 2] }) });
    const store = new GridStore();
    expect(await store.foundIds()).toEqual([]);
    await store.open('people');
    store.paging.offset = 50;
    await store.sortBy('visits', true);
    expect([store.sort, store.paging.offset, store.sortOn('visits'), store.sortOn('name')]).toEqual([
      [{ field: 'visits', descending: true }],
      0,
      { field: 'visits', descending: true },
      null,
    ]);
    expect(await store.foundIds()).toEqual([3, 1, 2]);
    expect(engine.named('found_ids')[0]!.args).toEqual({ table: 'people', find: null, sort: [{ field: 'visits', descending: true }] });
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

describe('the grid store: record loops', () => {
  it.each([
    { how: 'opening another table', go: (s: GridStore) => s.open('orders') },
    { how: 'showing another table', go: (s: GridStore) => s.show('orders', null, null) },
    { how: 'leaving', go: (s: GridStore) => new Promise<void>((went) => s.guard.leaveThen(went, () => {})) },
  ])('$how asks the running loop to stop and waits until it has', async ({ go }) => {
    const { store } = await opened();
    const leave = vi.fn();
    const end = store.visits.begin('people', leave);
    expect(store.visits.currentRun).toMatchObject({ table: 'people', ended: false });
    let done = false;
    const moving = go(store).then(() => (done = true));
    await settle();
    expect([leave.mock.calls.length, done]).toEqual([1, false]);
    end();
    await moving;
    expect([done, store.visits.currentRun, store.visits.running]).toEqual([true, null, false]);
  });

  it('showing the same table does not stop the loop', async () => {
    const { store } = await opened();
    const leave = vi.fn();
    const end = store.visits.begin('people', leave);
    await store.show('people', { requests: [] }, null);
    expect([leave.mock.calls.length, store.visits.running]).toEqual([0, true]);
    end();
  });

  it('visits one record at a time and returns to the page and record it started from', async () => {
    const { engine, store } = await opened(120, {
      read_records: (a) => ({
        response: 'records',
        data: { columns: ['name', 'visits', 'joined'], rows: (a.ids as number[]).filter((i) => i !== 62).map((i) => row(i)) },
      }),
    });
    await store.paging.goTo(50);
    store.place.formIndex = 3;
    expect(await store.visits.visit('orders', 60)).toEqual({ found: false, next: null });
    expect(await store.visits.visit('people', 60, 61)).toEqual({ found: true, next: row(61) });
    expect(engine.named('read_records').at(-1)!.args).toEqual({ table: 'people', ids: [60, 61] });
    expect([store.visits.visiting, store.window.rows.map((r) => r.id), store.paging.offset, store.window.total, store.visits.start]).toEqual([
      60,
      [60],
      0,
      120,
      { offset: 50, formIndex: 3, total: 120, tableTotal: 120, first: 51, last: 100 },
    ]);
    expect(await store.visits.visit('people', 61, 62)).toEqual({ found: true, next: null });
    // A reload while visiting reads the visited record, not a page.
    engine.sent.length = 0;
    await store.paging.reload();
    expect([engine.named('query_rows'), store.window.rows.map((r) => r.id)]).toEqual([[], [61]]);
    expect(await store.visits.visit('people', 62)).toEqual({ found: false, next: null });
    await store.visits.end();
    expect([store.visits.visiting, store.visits.start, store.paging.offset, store.place.formIndex, store.place.currentRow?.id]).toEqual([
      null,
      null,
      50,
      3,
      54,
    ]);
  });

  it.each([
    { case: 'among those found: its page and place', id: 77, offset: 50, index: 26, find: null },
    {
      case: 'no longer found: a find of it alone',
      id: 500,
      offset: 0,
      index: 0,
      find: { requests: [{ criteria: [{ field: '_id', test: 'is', value: { type: 'integer', value: 500 } }], omit: false }] },
    },
  ])('ending visits at a record $case', async ({ id, offset, index, find }) => {
    const { store } = await opened(120, {
      read_records: () => ({ response: 'records', data: { columns: ['name'], rows: [row(5)] } }),
      found_ids: () => ({ response: 'ids', data: Array.from({ length: 120 }, (_, i) => i + 1) }),
    });
    await store.visits.visit('people', 5);
    await store.visits.end(id);
    expect([store.visits.visiting, store.paging.offset, store.place.formIndex, store.find]).toEqual([null, offset, index, find]);
  });

  it('a table switch ends visiting', async () => {
    const { store } = await opened(3, { read_records: () => ({ response: 'records', data: { columns: ['name'], rows: [row(2)] } }) });
    await store.visits.visit('people', 2);
    await store.open('orders');
    expect([store.visits.visiting, store.visits.start, store.window.rows.length]).toEqual([null, null, 3]);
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

  it('asks about stranded records when a join field moves through its formula', async () => {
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
    });
    store.edit(1, 'name', text('x'));
    const saving = store.session.save();
    await vi.waitFor(() => expect(store.session.stranding).not.toBeNull());
    expect(store.session.stranding!.stranded).toEqual([{ how: 'changing', record: 'P1', fields: ['Label'], count: 2, table: 'tags' }]);
    store.session.answerStranding(false);
    expect(await saving).toBe(false);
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
