import { afterEach, describe, expect, it, vi } from 'vitest';
import { giveServices, resetHost } from '../../../testing/fakeHost';
import type { FindInput } from '../../../wire/protocol';
import { grid, GridStore } from './grid.svelte';
import { connection } from '../../../app/connection.svelte';
import type { HostConnection } from '../../../wire/protocol';
import { variables } from '../../../app/variables.svelte';
import { findAgain } from '../../../app/findAgain.svelte';
import { people, text, whole, row, fakeEngine, opened, settle, resetAroundEachTest } from './gridStoreTestKit';

resetAroundEachTest();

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
