import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeHost, resetHost } from '../../../testing/fakeHost';
import type { Response, Value } from '../../../wire/protocol';
import { schema } from '../../../app/schema.svelte';
import { GridStore } from './grid.svelte';
import { panels as sharedPanels, PanelsStore, placeKey, type GridLink, type Place } from '../../../app/panels.svelte';
import { lockRenewal } from '../../../app/recordLeases';
import { rowPage, tableDef } from '../../../testing/records';

type Handler = (args: Record<string, unknown>) => Response | Promise<Response>;

const text = (value: string): Value => ({ type: 'text', value });
const place: Place = { near: 'people', relationship: 'orders of', parent: 7, far: 'orders' };
const tea = { id: 1, version: 3, values: { what: text('Tea') } };
const cake = { id: 2, version: 1, values: { what: text('Cake') } };

/** A fake engine answering by command name; every request is kept. */
function fakeEngine(handlers: Record<string, Handler> = {}) {
  const defaults: Record<string, Handler> = {
    lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
    unlock_record: () => ({ response: 'done' }),
    commit_edit: () => ({ response: 'committed', data: { inserted: [], updated: 1, deleted: 0 } }),
  };
  const { sent, named } = fakeHost({ ...defaults, ...handlers });
  return { sent, named };
}

function store() {
  const link: GridLink = {
    offerUndo: vi.fn(),
    refreshKeepingEdits: vi.fn(async () => undefined),
    currentForm: () => 'Entry',
    showParent: vi.fn(async () => undefined),
  };
  const panels = new PanelsStore();
  panels.attach(link);
  return { panels, link };
}

const settle = () => new Promise((r) => setTimeout(r, 0));
const stale = { error: 'stale', data: { table: 'orders', rows: [1] } };

beforeEach(() => schema.reset());
afterEach(() => {
  vi.useRealTimers();
  resetHost();
  sharedPanels.forget();
});

/** An engine whose commits are refused as stale until `letThrough` is called. */
function staleUntilLetThrough() {
  let refuse = true;
  const engine = fakeEngine({
    commit_edit: () => {
      if (refuse) throw stale;
      return { response: 'committed', data: { inserted: [], updated: 1, deleted: 0 } };
    },
  });
  return { engine, letThrough: () => (refuse = false) };
}
describe('the panels store: typing', () => {
  it('holds a typed value under the place and record, and takes the record lock once', async () => {
    const engine = fakeEngine();
    const { panels } = store();
    panels.stage(place, tea, 'what', text('Coffee'), { name: 'Tea', panel: 'Entry#2' });
    panels.stage(place, tea, 'size', text('Big'), { name: 'Tea', panel: 'Entry#2' });
    const held = panels.held[placeKey(place, 1)]!;
    expect(held).toMatchObject({ id: 1, version: 3, values: { what: text('Coffee'), size: text('Big') }, form: 'Entry', panel: 'Entry#2' });
    expect(held.key).toBe('people|orders of|7|1');
    expect(panels.count).toBe(1);
    await settle();
    expect(engine.named('lock_record').map((c) => c.args)).toEqual([{ table: 'orders', id: 1 }]);
  });

  it('typing a value back to the stored one drops it, and an empty row lets its lock go', async () => {
    const engine = fakeEngine();
    const { panels } = store();
    panels.stage(place, tea, 'what', text('Coffee'));
    await settle();
    panels.stage(place, tea, 'what', text('Tea'));
    await settle();
    expect(panels.held).toEqual({});
    expect(engine.named('unlock_record').map((c) => c.args)).toEqual([{ table: 'orders', id: 1 }]);
  });

  it('ignores rows whose id or version the page cannot name exactly', () => {
    fakeEngine();
    const { panels } = store();
    panels.stage(place, { ...tea, id: 2n ** 60n }, 'what', text('Coffee'));
    panels.stage(place, { ...tea, version: 2n ** 60n }, 'what', text('Coffee'));
    expect(panels.count).toBe(0);
  });

  it('drops the row of a record somebody else locked, notes it, and ignores typing until the record is freed', async () => {
    fakeEngine({ lock_record: () => ({ response: 'lock', data: { yours: false, holder: 'Cy' } }) });
    const { panels } = store();
    panels.stage(place, tea, 'what', text('Coffee'), { panel: 'Entry#2' });
    await settle();
    expect(panels.held).toEqual({});
    expect(panels.lost['orders 1']).toEqual({ holder: 'Cy', key: 'people|orders of|7|1', panel: 'Entry#2' });
    expect(panels.holder('orders', 1)).toBe('Cy');
    panels.stage(place, tea, 'what', text('Milk'));
    expect(panels.count).toBe(0);
    panels.noticed({ notice: 'record_freed', table: 'orders', id: 1 });
    expect(panels.holder('orders', 1)).toBeNull();
    expect(panels.lost).toEqual({});
  });

  it('renews the locks of held rows every 20 s and stops once none is held', async () => {
    vi.useFakeTimers();
    const engine = fakeEngine();
    const { panels } = store();
    panels.stage(place, tea, 'what', text('Coffee'));
    await vi.advanceTimersByTimeAsync(lockRenewal);
    expect(engine.named('lock_record')).toHaveLength(2);
    panels.abandon(placeKey(place, 1));
    await vi.advanceTimersByTimeAsync(lockRenewal * 3);
    expect(engine.named('lock_record')).toHaveLength(2);
  });
});

describe('the panels store: saving', () => {
  it('saves one row per commit, forgets the table locks the commit freed and takes the others again', async () => {
    const engine = fakeEngine();
    const { panels, link } = store();
    const elsewhere: Place = { ...place, parent: 8 };
    panels.stage(place, tea, 'what', text('Coffee'));
    panels.stage(elsewhere, cake, 'what', text('Pie'));
    await settle();
    const going = panels.save(placeKey(place, 1));
    expect(panels.save(placeKey(place, 1))).toBe(going);
    expect(await going).toBe(true);
    expect(engine.named('commit_edit').map((c) => c.args)).toEqual([
      { table: 'orders', edits: [{ edit: 'update', id: 1, version: 3, values: { what: text('Coffee') } }] },
    ]);
    expect(Object.keys(panels.held)).toEqual([placeKey(elsewhere, 2)]);
    expect(panels.moved.orders).toBe(1);
    expect(link.refreshKeepingEdits).toHaveBeenCalled();
    await settle();
    expect(engine.named('unlock_record')).toEqual([]);
    expect(engine.named('lock_record').map((c) => c.args!.id)).toEqual([1, 2, 2]);
  });

  it('ignores the first notice about a record it saved itself, not the second', async () => {
    fakeEngine();
    const { panels } = store();
    panels.watch('orders');
    panels.stage(place, tea, 'what', text('Coffee'));
    await panels.save(placeKey(place, 1));
    const notice = { notice: 'row_changed', table: 'orders', id: 1 } as const;
    expect(panels.noticed(notice)).toBe(false);
    expect(panels.noticed(notice)).toBe(true);
    panels.unwatch('orders');
    expect(panels.noticed(notice)).toBe(false);
  });

  it('keeps a refused row with its refusal; typed into again after stale it goes with the version read now', async () => {
    const { engine, letThrough } = staleUntilLetThrough();
    const { panels } = store();
    panels.stage(place, tea, 'what', text('Coffee'));
    expect(await panels.save(placeKey(place, 1))).toBe(false);
    expect(panels.refused.map((r) => r.refusal?.kind)).toEqual(['stale']);
    expect(panels.moved.orders).toBe(1);
    panels.stage(place, { ...tea, version: 5 }, 'what', text('Mocha'));
    expect(panels.refused).toEqual([]);
    letThrough();
    expect(await panels.save(placeKey(place, 1))).toBe(true);
    expect(engine.named('commit_edit')[1]!.args).toMatchObject({ edits: [{ edit: 'update', id: 1, version: 5, values: { what: text('Mocha') } }] });
  });

  it('keepMine saves again against the version given', async () => {
    const { engine, letThrough } = staleUntilLetThrough();
    const { panels } = store();
    panels.stage(place, tea, 'what', text('Coffee'));
    await panels.save(placeKey(place, 1));
    letThrough();
    expect(await panels.keepMine(placeKey(place, 1), 9)).toBe(true);
    expect(engine.named('commit_edit')[1]!.args).toMatchObject({ edits: [{ version: 9 }] });
    expect(await panels.keepMine(placeKey(place, 1), 9)).toBe(false);
  });

  it('sends a new row on under a key of its own with its fills, so the new row is blank again', async () => {
    const engine = fakeEngine({ commit_edit: () => ({ response: 'committed', data: { inserted: [40], updated: 0, deleted: 0 } }) });
    const { panels } = store();
    panels.stage(place, null, 'what', text('Jam'), { fills: { person: { type: 'integer', value: 7 }, what: text('x') } });
    const { key, going } = panels.sendNew(placeKey(place, null));
    expect(key).toBe('people|orders of|7|sent-1');
    expect(panels.held[placeKey(place, null)]).toBeUndefined();
    expect(await going).toBe(true);
    expect(engine.named('commit_edit')[0]!.args).toEqual({
      table: 'orders',
      edits: [{ edit: 'insert', values: { person: { type: 'integer', value: 7 }, what: text('Jam') } }],
    });
    expect(engine.named('lock_record')).toEqual([]);
    expect(panels.noticed({ notice: 'row_changed', table: 'orders', id: 40 })).toBe(false);
    expect(panels.sendNew('nothing here')).toMatchObject({ key: 'nothing here' });
  });

  it('saves only the rows of the form record being settled', async () => {
    const engine = fakeEngine();
    const { panels } = store();
    panels.stage(place, tea, 'what', text('Coffee'));
    panels.stage({ ...place, parent: 8 }, cake, 'what', text('Pie'));
    expect(await panels.settle(null, 7)).toBe(true);
    expect(await panels.settle('people', 7)).toBe(true);
    expect(engine.named('commit_edit').map((c) => (c.args!.edits as { id: number }[])[0]!.id)).toEqual([1]);
  });
});

describe('the panels store: discarding and deleting', () => {
  it.each([
    { outcome: 'lands', landed: [{ name: 'Tea', far: 'orders' }] },
    { outcome: 'is refused', landed: [] },
  ])('discarding while a row is on its way: when it $outcome', async ({ landed }) => {
    let answer!: (ok: boolean) => void;
    fakeEngine({
      commit_edit: () =>
        new Promise<Response>((resolve, reject) => {
          answer = (ok) => (ok ? resolve({ response: 'committed', data: { inserted: [], updated: 1, deleted: 0 } }) : reject(stale));
        }),
    });
    const { panels } = store();
    panels.stage(place, tea, 'what', text('Coffee'), { name: 'Tea' });
    panels.stage({ ...place, parent: 8 }, cake, 'what', text('Pie'));
    void panels.save(placeKey(place, 1));
    await settle();
    const discarding = panels.discardAll();
    expect(panels.count).toBe(1);
    answer(landed.length > 0);
    expect(await discarding).toEqual(landed);
    expect(panels.savedNotDiscarded).toEqual(landed);
    expect(panels.held).toEqual({});
  });

  it('deletes a related record, drops what was typed into it and offers to put it back', async () => {
    const engine = fakeEngine();
    const { panels, link } = store();
    panels.stage(place, tea, 'what', text('Coffee'));
    expect(await panels.remove(place, 1, 3)).toBeNull();
    expect(panels.held).toEqual({});
    expect(engine.named('commit_edit')[0]!.args).toEqual({ table: 'orders', edits: [{ edit: 'delete', id: 1, version: 3 }] });
    expect(link.offerUndo).toHaveBeenCalledWith('orders', [1]);
    expect(panels.noticed({ notice: 'row_deleted', table: 'orders', id: 1 })).toBe(false);
  });

  it('gives back the refusal of a delete', async () => {
    fakeEngine({ commit_edit: () => Promise.reject(stale) });
    const { panels } = store();
    expect((await panels.remove(place, 1, 3))?.kind).toBe('stale');
    expect(panels.moved.orders).toBe(1);
  });
});

describe('the grid store with panel rows', () => {
  const people = tableDef({ ident: 'people', display_name: 'People', fields: [{ ident: 'name', display_name: 'Name', field_type: { kind: 'text' } }] });

  it('counts them as unsaved changes, names their table, and saves them after its own', async () => {
    const engine = fakeEngine({
      describe_table: () => ({ response: 'table', data: tableDef(people) }),
      query_rows: () => ({
        response: 'rows',
        data: rowPage({ columns: ['name'], rows: [{ id: 7, version: 1, values: [text('Ann')] }], offset: 0, total: 1, table_total: 1 }),
      }),
    });
    const grid = new GridStore();
    await grid.open('people');
    grid.edit(7, 'name', text('Bo'));
    sharedPanels.stage(place, tea, 'what', text('Coffee'));
    expect(grid.session.changeCount).toBe(2);
    expect(grid.session.heldTables).toEqual(['People', 'orders']);
    expect(await grid.session.save()).toBe(true);
    expect(engine.named('commit_edit').map((c) => c.args!.table)).toEqual(['people', 'orders']);
    expect(grid.session.changeCount).toBe(0);
  });

  it('discarding drops the panel rows too', async () => {
    fakeEngine();
    const grid = new GridStore();
    sharedPanels.stage(place, tea, 'what', text('Coffee'));
    grid.session.discard();
    await settle();
    expect(sharedPanels.count).toBe(0);
  });
});
