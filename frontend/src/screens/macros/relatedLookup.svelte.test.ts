// The vias of a form and what each leads to: one entry per relationship, none for one that is gone, the
// near side as seen from the table, and only the latest computation published.
import { afterEach, describe, expect, it } from 'vitest';
import { flushSync } from 'svelte';
import type { Related, TableDef } from '../../wire/protocol';
import type { Form, Item } from '../../wire/generated/commands';
import { relationships } from '../../app/relationships.svelte';
import { relationshipsIn, farOf } from '../../app/relationshipSides';
import { schema } from '../../app/schema.svelte';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { tableDef } from '../../testing/records';
import { fieldVias, lookUpRelated, relatedLookup, type LookupSources } from './relatedLookup.svelte';

const orderCustomer: Related = {
  name: 'Customer of',
  from: { table: 'orders', fields: ['customer'] },
  to: { table: 'customers', fields: ['_id'] },
  from_table_name: 'Orders',
  to_table_name: 'Customers',
  from_field_names: ['Customer'],
  to_field_names: ['Record number'],
  to_many: 'one',
  from_many: 'several',
};
const customerOrders: Related = {
  name: 'Orders',
  from: { table: 'customers', fields: ['_id'] },
  to: { table: 'orders', fields: ['customer'] },
  from_table_name: 'Customers',
  to_table_name: 'Orders',
  from_field_names: ['Record number'],
  to_field_names: ['Customer'],
  to_many: 'several',
  from_many: 'one',
};
const customers = tableDef({ ident: 'customers', display_name: 'Customers', fields: [{ ident: 'name', display_name: 'Name' }] });
const orders = tableDef({ ident: 'orders', display_name: 'Orders', fields: [{ ident: 'amount', display_name: 'Amount' }] });

const field = (field: string, via?: string): Item =>
  ({
    item: 'field',
    field,
    at: { x: 0, y: 0, w: 4, h: 1 },
    label: null,
    label_at: 'above',
    style_name: null,
    via: via ?? null,
    read_only: false,
    label_width: 'third',
  }) as Item;
const formOf = (items: Item[]): Form => ({ name: 'F', table: 'orders', items }) as unknown as Form;

/** Sources over a fixed list of relationships and definitions; a table without one fails to describe. */
function sources(list: Related[], defs: TableDef[]): LookupSources & { described: string[] } {
  const described: string[] = [];
  return {
    described,
    ensureRelationships: async () => {},
    named: (name) => list.find((r) => r.name === name) ?? null,
    fromTable: (name, table) => {
      const r = list.find((x) => x.name === name);
      return r ? farOf(r, table) : null;
    },
    describe: async (table) => {
      described.push(table);
      const def = defs.find((d) => d.ident === table);
      if (!def) throw { error: 'not_found', data: { what: table } };
      return def;
    },
  };
}

describe('fieldVias', () => {
  it('gives each via once, in item order, and nothing for no form', () => {
    const form = formOf([
      field('name', 'Customer of'),
      field('amount'),
      { item: 'text', text: 'x' } as unknown as Item,
      field('town', 'Customer of'),
      field('x', 'Lines'),
    ]);
    expect(fieldVias(form)).toEqual(['Customer of', 'Lines']);
    expect(fieldVias(null)).toEqual([]);
    expect(fieldVias(formOf([field('amount')]))).toEqual([]);
  });
});

describe('lookUpRelated', () => {
  it('gives one entry for two items that share a via, and none for a deleted relationship while the others resolve', async () => {
    const from = sources([orderCustomer], [customers]);
    const map = await lookUpRelated('orders', fieldVias(formOf([field('name', 'Customer of'), field('town', 'Customer of'), field('x', 'Gone')])), from);
    expect(Object.keys(map)).toEqual(['Customer of', 'Gone']);
    expect(map['Gone']).toBeNull();
    expect(map['Customer of']).toEqual({
      relationship: 'Customer of',
      table: 'customers',
      tableName: 'Customers',
      fields: customers.fields,
      one: true,
      near: ['customer'],
      nearNames: ['Customer'],
    });
  });

  it('takes the near side from the `to` side when the table stands there, and several for a many side', async () => {
    const map = await lookUpRelated('orders', ['Orders'], sources([customerOrders], [customers]));
    expect(map['Orders']).toMatchObject({ table: 'customers', one: true, near: ['customer'], nearNames: ['Customer'] });
    const back = await lookUpRelated('customers', ['Orders'], sources([customerOrders], [orders]));
    expect(back['Orders']).toMatchObject({ table: 'orders', tableName: 'Orders', one: false, near: ['_id'], nearNames: ['Record number'] });
  });

  it('gives none when the far table cannot be described, a relationship that does not touch the table, and an empty map without table or vias', async () => {
    expect(await lookUpRelated('orders', ['Customer of'], sources([orderCustomer], []))).toEqual({ 'Customer of': null });
    expect(await lookUpRelated('stock', ['Customer of'], sources([orderCustomer], [customers]))).toEqual({ 'Customer of': null });
    const none = sources([orderCustomer], [customers]);
    expect(await lookUpRelated(null, ['Customer of'], none)).toEqual({});
    expect(await lookUpRelated('orders', [], none)).toEqual({});
    expect(none.described).toEqual([]);
  });
});

describe('relatedLookup', () => {
  afterEach(() => {
    relationships.reset();
    schema.reset();
    resetHost();
  });

  /** An engine with both relationships whose `describe_table` answers wait until `release` lets them go. */
  function slowEngine() {
    const waiting: (() => void)[] = [];
    const engine = fakeHost({
      list_relationships: () => ({ response: 'relationships', data: relationshipsIn([orderCustomer, customerOrders]) }),
      describe_table: (args) => new Promise((done) => waiting.push(() => done({ response: 'table', data: args.table === 'customers' ? customers : orders }))),
    });
    return {
      engine,
      release: () => {
        for (const go of waiting.splice(0)) go();
      },
    };
  }

  const settle = () => new Promise((done) => setTimeout(done, 0));

  it('reads the relationships and the far table once, and follows the vias and the table as they change', async () => {
    const { engine, release } = slowEngine();
    let table = $state<string | null>('orders');
    let vias = $state<string[]>(['Customer of']);
    let lookup!: ReturnType<typeof relatedLookup>;
    const stop = $effect.root(() => {
      lookup = relatedLookup(
        () => table,
        () => vias,
      );
    });
    flushSync();
    await settle();
    release();
    await settle();
    await settle();
    flushSync();
    expect(lookup.map['Customer of']?.tableName).toBe('Customers');
    expect(engine.named('list_relationships')).toHaveLength(1);
    expect(engine.named('describe_table').map((c) => c.args.table)).toEqual(['customers']);

    // The same names again start nothing new; another table answers for itself.
    vias = ['Customer of'];
    flushSync();
    table = 'customers';
    vias = ['Orders'];
    flushSync();
    await settle();
    release();
    await settle();
    await settle();
    flushSync();
    expect(Object.keys(lookup.map)).toEqual(['Orders']);
    expect(lookup.map['Orders']).toMatchObject({ table: 'orders', one: false });
    stop();
  });

  it('drops a computation that a later one overtook, and everything once its screen has gone', async () => {
    const { release } = slowEngine();
    let vias = $state<string[]>(['Customer of']);
    let lookup!: ReturnType<typeof relatedLookup>;
    const stop = $effect.root(() => {
      lookup = relatedLookup(
        () => 'orders',
        () => vias,
      );
    });
    flushSync();
    await settle();
    // The first computation waits on the far table while the vias change to one that is gone.
    vias = ['Gone'];
    flushSync();
    await settle();
    release();
    await settle();
    await settle();
    flushSync();
    expect(lookup.map).toEqual({ Gone: null });

    vias = ['Customer of', 'Gone'];
    flushSync();
    stop();
    release();
    await settle();
    await settle();
    expect(lookup.map).toEqual({ Gone: null });
  });
});
