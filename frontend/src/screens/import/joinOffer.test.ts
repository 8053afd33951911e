import { afterEach, describe, expect, it } from 'vitest';
import type { TableDef } from '../../wire/protocol';
import type { App } from '../../wire/generated/commands';
import { fieldDef, tableDef, tableSummary } from '../../testing/records';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { apps } from '../../app/apps.svelte';
import { buildOffers, fieldKey, joinOffer, notOfferedNames, type Could } from './joinOffer.svelte';

const text = { kind: 'text' as const, max_len: null };
function table(ident: string, name: string, fields: [string, string, Partial<Parameters<typeof fieldDef>[0]>?][]): TableDef {
  return tableDef({
    ident,
    display_name: name,
    fields: fields.map(([id, display, more]) => fieldDef({ ident: id, display_name: display, field_type: text, ...more })),
  });
}

describe('the offers among tables that share field names', () => {
  const orders = table('t_o', 'Orders', [
    ['c', 'CustomerID'],
    ['s', 'Status'],
    ['p', 'Price Code', { field_type: { kind: 'decimal', scale: 2 } }],
  ]);
  const customers = table('t_c', 'Customers', [
    ['c', 'Customer ID', { unique: true }],
    ['s', 'Status'],
    ['p', 'price_code', { field_type: { kind: 'decimal', scale: 2 } }],
  ]);
  const shops = table('t_s', 'Shops', [['s', 'status']]);

  it('runs from the unique side and names the join after the many side, taking a free name', () => {
    const names = (taken: string[]) =>
      buildOffers(
        [orders, customers],
        ['t_o'],
        taken.map((n) => ({ name: n, from: { table: 'x', fields: [] }, to: { table: 'y', fields: [] } })),
        new Map(),
        'single',
      ).map((o) => [o.from.tableName, o.to.tableName, o.name, o.checked]);
    expect(names([])).toEqual([['Customers', 'Orders', 'Orders', true]]);
    expect(names(['orders'])).toEqual([['Customers', 'Orders', 'Orders (CustomerID)', true]]);
    expect(names(['Orders', 'orders (customerid)'])).toEqual([['Customers', 'Orders', 'Orders (CustomerID) 2', true]]);
  });

  it('never offers exact decimals or common names, and lists the common names shared', () => {
    const offers = buildOffers([orders, customers, shops], ['t_o'], [], new Map(), 'single');
    expect(offers.map((o) => o.from.fieldName)).toEqual(['Customer ID']);
    expect(notOfferedNames([orders, customers, shops], ['t_o'])).toEqual([
      { name: 'Status', tables: 3 },
      { name: 'Price Code', tables: 2 },
    ]);
  });

  it('leaves the direction to the person when no one table holds each value once', () => {
    const a = table('a', 'A', [['k', 'Code']]);
    const b = table('b', 'B', [['k', 'code']]);
    const c = table('c', 'C', [['k', 'CODE']]);
    const offers = buildOffers([a, b, c], ['a', 'b', 'c'], [], new Map(), 'set');
    expect(offers.map((o) => [o.from.table, o.to.table, o.checked, o.group, o.groupName])).toEqual([
      ['a', 'b', false, 'code:text', 'Code'],
      ['a', 'c', false, 'code:text', 'Code'],
      ['b', 'c', false, 'code:text', 'Code'],
    ]);
    joinOffer.offers = offers;
    joinOffer.tickGroup('code:text', true);
    expect(joinOffer.chosen).toHaveLength(3);
    joinOffer.clear();

    // With the data saying B holds each value once, B is the one side of every join, and it is kept unique.
    const could = new Map<string, Could>([
      [fieldKey('b', 'k'), 'yes'],
      [fieldKey('a', 'k'), 'no'],
      [fieldKey('c', 'k'), 'unknown'],
    ]);
    const settled = buildOffers([a, b, c], ['a', 'b', 'c'], [], could, 'set');
    expect(settled.map((o) => [o.from.table, o.to.table, o.checked, o.makesUnique])).toEqual([
      ['b', 'a', true, true],
      ['b', 'c', true, true],
    ]);
  });

  it('offers joins to tables already here unticked in a set, after those among the new tables', () => {
    const a = table('a', 'A', [['k', 'CustomerID']]);
    const b = table('b', 'B', [['k', 'CustomerID']]);
    const offers = buildOffers([a, b, customers], ['a', 'b'], [], new Map(), 'set');
    expect(offers.map((o) => [o.from.table, o.to.table, o.checked, o.existing])).toEqual([
      ['a', 'b', true, false],
      ['t_c', 'a', false, true],
      ['t_c', 'b', false, true],
    ]);
    // Tables joined already get no offer between them.
    const joined = buildOffers([a, b], ['a', 'b'], [{ name: 'j', from: { table: 'b', fields: ['k'] }, to: { table: 'a', fields: ['k'] } }], new Map(), 'set');
    expect(joined).toEqual([]);
  });
});

describe('a table one file made', () => {
  afterEach(() => {
    apps.reset();
    joinOffer.clear();
    resetHost();
  });

  it.each([
    ['joins the app in use', 'Shop', [{ name: 'Shop', tables: ['t_old', 't_new'] }]],
    ['joins no app when none is in use', null, []],
  ])('%s', async (_what, current, saved) => {
    const engine = fakeHost({
      list_tables: () => ({
        response: 'tables',
        data: [tableSummary({ ident: 't_old', display_name: 'Old' }), tableSummary({ ident: 't_new', display_name: 'New' })],
      }),
      list_apps: () => ({ response: 'apps', data: [{ name: 'Shop', tables: ['t_old'] }] }),
      save_app: (a) => ({ response: 'apps', data: [a.app as App] }),
    });
    await apps.load();
    apps.select(current);
    await joinOffer.offerFor('New');
    expect(engine.named('save_app').map((c) => c.args.app)).toEqual(saved);
  });
});
