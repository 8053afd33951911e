import { beforeEach, describe, expect, it } from 'vitest';
import { fakeHost } from '../../testing/fakeHost';
import type { ImporterAdapter } from '../../engine/host';
import type { TableDef } from '../../wire/protocol';
import { importStore as store } from './importStore.svelte';
import { offersFor } from './joinOffer.svelte';
import type { ImportPreview } from './importRecords';
import { fieldDef, tableDef, tableSummary } from '../../testing/records';

const found: ImportPreview = {
  path: '/data/customers.csv',
  kind: 'delimited',
  delimiter: ';',
  preview: {
    suggested_name: 'customers',
    fields: [
      { source_name: 'No', source_type: 'integer', field_type: { kind: 'integer' }, samples: ['1'], money: false },
      { source_name: 'Name', source_type: 'text (up to 64)', field_type: { kind: 'text', max_len: 64 }, samples: ['Ann'], money: false },
    ],
    rows: 2,
    skipped_deleted: 0,
    encoding: 'windows-1252',
    encoding_inferred: true,
    warnings: [],
    parts: [],
    part: null,
    remarks: [],
  },
  plan: {
    table_name: 'customers',
    fields: [
      { display_name: 'No', field_type: { kind: 'integer' }, target: null },
      { display_name: 'Name', field_type: { kind: 'text', max_len: 64 }, target: null },
    ],
    into: null,
    widen: true,
    update: null,
  },
};

const people: TableDef = tableDef({
  ident: 't_people',
  display_name: 'People',
  fields: [
    fieldDef({ ident: 'name', display_name: 'name', field_type: { kind: 'text', max_len: null }, required: true }),
    fieldDef({ ident: 'total', display_name: 'Total', field_type: { kind: 'integer' }, calculated: true }),
  ],
});

function importer(log: unknown[][]): ImporterAdapter {
  return {
    choose: async () => '/data/customers.csv',
    chooseFolder: async () => null,
    confirmTyped: async (path) => path.endsWith('.csv'),
    preview: async (path, options) => {
      log.push(['preview', path, options]);
      return structuredClone(found);
    },
    check: async (path, options, plan) => {
      log.push(['check', path, options, plan]);
      return { emptied: [0, 1], widenings: [], remarks: [], update: null, stops: [] };
    },
    run: async (path, options, plan) => {
      log.push(['run', path, options, plan]);
      return { table: 'customers', rows_imported: 2, skipped_deleted: 0, emptied: [0, 1], warnings: [], updated: 0, unchanged: 0, left_out: 0 };
    },
  };
}

describe('the import store', () => {
  let log: unknown[][];
  beforeEach(() => {
    log = [];
    fakeHost(
      {
        describe_table: () => ({ response: 'table', data: tableDef(people) }),
        list_tables: () => ({ response: 'tables', data: [].map((t) => tableSummary(t)) }),
      },
      { importer: importer(log) },
    );
    store.reset();
  });

  it('previews a chosen file, keeps the delimiter it answered, and checks the plan', async () => {
    await store.choose();
    expect(store.step).toBe('check');
    expect(store.options.delimiter).toBe(';');
    expect(store.emptied).toEqual([0, 1]);
    expect(store.totalEmptied).toBe(1);
    expect(log.map((l) => l[0])).toEqual(['preview', 'check']);
    expect(store.canImport).toBe(true);
    store.renameTable('  ');
    expect(store.canImport).toBe(false);
  });

  it('rereads with a changed option and sends the same options with every call', async () => {
    await store.choose();
    await store.reread({ encoding: 'IBM850' });
    expect(log.at(-2)).toEqual(['preview', '/data/customers.csv', { delimiter: ';', encoding: 'IBM850' }]);
    expect(log.at(-1)![2]).toEqual({ delimiter: ';', encoding: 'IBM850' });
  });

  it('aims columns at same-named writable fields of an existing table', async () => {
    await store.choose();
    await store.intoTable('t_people');
    expect(store.plan!.into).toBe('t_people');
    expect(store.plan!.table_name).toBe('People');
    expect(store.plan!.fields.map((f) => f.target)).toEqual([null, 'name']);
    expect(store.plan!.fields[1]!.field_type).toEqual({ kind: 'text', max_len: null });
    expect(store.unfilled).toEqual([]);
    await store.retarget(1, null);
    expect(store.nothingAimed).toBe(true);
    expect(store.canImport).toBe(false);
    await store.intoTable(null);
    expect(store.plan!.into).toBeNull();
  });

  it('runs and keeps the outcome; a failure becomes the problem', async () => {
    await store.choose();
    await store.run();
    expect(store.step).toBe('done');
    expect(store.outcome!.rows_imported).toBe(2);
    store.reset();
    fakeHost(
      {},
      {
        importer: {
          ...importer(log),
          preview: async () => {
            throw { error: 'invalid', data: { message: 'x', said: { key: 'import.fileGone', params: { file: 'a.csv' } } } };
          },
        },
      },
    );
    await store.choose();
    expect(store.step).toBe('choose');
    expect(store.problem).toBe("'a.csv' is no longer where it was; check that it is still there and choose it again.");
  });

  it('keeps a run, its outcome and its failure for the screen that comes back to it', async () => {
    for (const fails of [false, true]) {
      store.reset();
      let answer!: () => void;
      fakeHost(
        {
          describe_table: () => ({ response: 'table', data: tableDef(people) }),
          list_tables: () => ({ response: 'tables', data: [] }),
        },
        {
          importer: {
            ...importer(log),
            run: () =>
              new Promise((resolve, reject) => {
                answer = () =>
                  fails
                    ? reject({ error: 'invalid', data: { message: 'the disk is full' } })
                    : resolve({
                        table: 'customers',
                        rows_imported: 2,
                        skipped_deleted: 0,
                        emptied: [0, 1],
                        warnings: [],
                        updated: 0,
                        unchanged: 0,
                        left_out: 0,
                      });
              }),
          },
        },
      );
      expect(store.arrive()).toBe(false);
      await store.choose();
      const running = store.run();
      expect(store.running).toBe(true);
      store.leave();
      expect(store.arrive()).toBe(true);
      expect(store.running).toBe(true);
      store.leave();
      answer();
      await running;
      expect(store.arrive()).toBe(true);
      if (fails) {
        expect(store.problem).toBe('the disk is full');
        expect(store.step).toBe('check');
      } else {
        expect(store.step).toBe('done');
        expect(store.outcome!.rows_imported).toBe(2);
      }
      // Once seen, leaving and coming back starts afresh, as on any other day.
      store.leave();
      expect(store.arrive()).toBe(false);
      expect(store.step).toBe('choose');
      expect(store.outcome).toBeNull();
    }
  });

  it('opens a typed path only once it is confirmed', async () => {
    await store.openTyped('  /data/notes.txt.bak ');
    expect(store.step).toBe('choose');
    await store.openTyped('/data/customers.csv');
    expect(store.step).toBe('check');
  });
});

describe('the join offer', () => {
  const orders: TableDef = tableDef({
    ident: 't_orders',
    display_name: 'Orders',
    fields: [
      fieldDef({ ident: 'cust', display_name: 'Cust_ID', field_type: { kind: 'text', max_len: null } }),
      fieldDef({ ident: 'status', display_name: 'Status', field_type: { kind: 'text', max_len: null } }),
      fieldDef({ ident: 'amount', display_name: 'Price Code', field_type: { kind: 'decimal', scale: 2 } }),
    ],
  });
  const customers: TableDef = tableDef({
    ident: 't_customers',
    display_name: 'Customers',
    fields: [
      fieldDef({ ident: 'id', display_name: 'cust id', field_type: { kind: 'text', max_len: null }, unique: true }),
      fieldDef({ ident: 'status', display_name: 'Status', field_type: { kind: 'text', max_len: null } }),
      fieldDef({ ident: 'pc', display_name: 'Price Code', field_type: { kind: 'decimal', scale: 2 } }),
    ],
  });

  it('offers key-like fields shared by name, from the side already here', () => {
    const offers = offersFor(orders, [customers, orders], []);
    expect(offers).toHaveLength(1);
    expect(offers[0]!.from.table).toBe('t_customers');
    expect(offers[0]!.to.table).toBe('t_orders');
    expect(offers[0]!.name).toBe('Orders');
  });

  it('takes a free name and skips tables already joined', () => {
    const named = offersFor(orders, [customers], [{ name: 'orders', from: { table: 'x', fields: [] }, to: { table: 'y', fields: [] } }]);
    expect(named[0]!.name).toBe('Orders (Cust_ID)');
    const joined = offersFor(orders, [customers], [{ name: 'j', from: { table: 't_orders', fields: [] }, to: { table: 't_customers', fields: [] } }]);
    expect(joined).toEqual([]);
  });
});
