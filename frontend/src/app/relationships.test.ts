import { beforeEach, describe, expect, it } from 'vitest';
import { fakeHost } from '../testing/fakeHost';
import type { Command, Related, Response } from '../wire/protocol';
import { relationships } from './relationships.svelte';
import { schema } from './schema.svelte';
import { apps } from './apps.svelte';
import { tableSummary } from '../testing/records';

const customersOrders: Related = {
  name: 'Orders of',
  from: { table: 'customers', fields: ['_id'] },
  to: { table: 'orders', fields: ['customer'] },
  from_table_name: 'Customers',
  to_table_name: 'Orders',
  from_field_names: ['Record number'],
  to_field_names: ['Customer'],
  to_many: 'several',
  from_many: 'one',
};
const bossOf: Related = {
  name: 'Boss of',
  from: { table: 'staff', fields: ['boss'] },
  to: { table: 'staff', fields: ['_id'] },
  from_table_name: 'Staff',
  to_table_name: 'Staff',
  from_field_names: ['Boss'],
  to_field_names: ['Record number'],
  to_many: 'one',
  from_many: 'several',
};

/** An engine that answers `list_relationships` with what `lists` holds at the time, or fails when it holds null. */
function engine(lists: { now: unknown }) {
  const fake = fakeHost(async (c): Promise<Response> => {
    if (c.command === 'list_relationships' && lists.now !== null) return { response: 'relationships', data: lists.now as Related[] }; // what the engine hands over, even when malformed
    if (c.command === 'list_tables') return { response: 'tables', data: [].map((t) => tableSummary(t)) };
    if (c.command === 'list_apps') return { response: 'apps', data: [] };
    throw { error: 'internal', data: { message: `the engine cannot answer ${c.command}` } };
  });
  const sent = fake.sent;
  return sent;
}
const reads = (sent: Command[]) => sent.filter((c) => c.command === 'list_relationships').length;

beforeEach(() => {
  relationships.reset();
  schema.reset();
  apps.reset();
});

describe('the relationships store', () => {
  it('answers by name, by table and with the far side seen from either table', async () => {
    engine({ now: [bossOf, customersOrders] });
    await relationships.load();
    expect(relationships.loaded).toBe(true);
    expect(relationships.named('Orders of')).toEqual(customersOrders);
    expect(relationships.named('orders of')).toBeNull();
    expect(relationships.forTable('orders').map((r) => r.name)).toEqual(['Orders of']);
    expect(relationships.forTable('staff').map((r) => r.name)).toEqual(['Boss of']);
    expect(relationships.forTable('stock')).toEqual([]);
  });

  it.each([
    ['Orders of', 'customers', { table: 'orders', tableName: 'Orders', fieldNames: ['Customer'], many: true }],
    ['Orders of', 'orders', { table: 'customers', tableName: 'Customers', fieldNames: ['Record number'], many: false }],
    // A join of a table to itself is seen from its from side.
    ['Boss of', 'staff', { table: 'staff', tableName: 'Staff', fieldNames: ['Record number'], many: false }],
    ['Orders of', 'stock', null],
    ['Gone', 'customers', null],
  ])('from %s seen from %s reaches %j', async (name, table, far) => {
    engine({ now: [bossOf, customersOrders] });
    await relationships.load();
    expect(relationships.fromTable(name, table)).toEqual(far);
  });

  it('reads once for many askers, and leaves out what is not a relationship', async () => {
    const sent = engine({ now: [customersOrders, { name: 'broken', from: { table: 'x' } }, 'text'] });
    await Promise.all([relationships.ensure(), relationships.ensure()]);
    await relationships.ensure();
    expect(reads(sent)).toBe(1);
    expect(relationships.all).toEqual([customersOrders]);
  });

  it('reads a failure as no relationships and keeps it, without asking again by itself', async () => {
    const sent = engine({ now: null });
    await relationships.ensure();
    expect([relationships.loaded, relationships.all]).toEqual([true, []]);
    expect(relationships.error).toMatchObject({ cause: { error: 'internal' } });
    await relationships.ensure();
    expect(reads(sent)).toBe(1);
  });

  it('reads again when the schema changes, once it has been read', async () => {
    const lists = { now: [customersOrders] as unknown };
    const sent = engine(lists);
    await schema.reintrospect();
    expect([reads(sent), relationships.loaded]).toEqual([0, false]);
    await relationships.ensure();
    lists.now = [bossOf, customersOrders];
    await schema.reintrospect();
    expect(reads(sent)).toBe(2);
    expect(relationships.all.map((r) => r.name)).toEqual(['Boss of', 'Orders of']);
  });

  it('drops a read that another database overtook', async () => {
    let release: (list: Related[]) => void = () => undefined;
    fakeHost((c) =>
      c.command === 'list_relationships'
        ? new Promise<Response>((resolve) => (release = (data) => resolve({ response: 'relationships', data })))
        : Promise.reject({ error: 'internal', data: { message: 'no' } }),
    );
    const reading = relationships.load();
    relationships.reset();
    release([customersOrders]);
    await reading;
    expect([relationships.loaded, relationships.all]).toEqual([false, []]);
  });

  it('keeps only the latest of two reads that cross', async () => {
    const answers: ((list: Related[]) => void)[] = [];
    fakeHost(() => new Promise<Response>((resolve) => answers.push((data) => resolve({ response: 'relationships', data }))));
    const first = relationships.load();
    const second = relationships.load();
    answers[1]!([bossOf]);
    answers[0]!([customersOrders]);
    await Promise.all([first, second]);
    expect(relationships.all).toEqual([bossOf]);
  });
});
