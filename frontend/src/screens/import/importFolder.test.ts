import { beforeEach, describe, expect, it } from 'vitest';
import { fakeHost } from '../../testing/fakeHost';
import type { ImporterAdapter } from '../../engine/host';
import type { TableDef } from '../../wire/protocol';
import { importStore as wizard } from './importStore.svelte';
import { importFolder as folder } from './importFolder.svelte';
import type { FolderScan, ImportPreview } from './importRecords';
import { fieldDef, tableDef, tableSummary } from '../../testing/records';

function found(path: string, name: string, columns = 1): ImportPreview {
  const fields = Array.from({ length: columns }, (_, i) => ({
    source_name: i === 0 ? 'Code' : `F${i}`,
    source_type: 'C(10)',
    field_type: { kind: 'text' as const, max_len: 10 },
    samples: ['A'],
    money: false,
  }));
  return {
    path,
    kind: 'dbase',
    delimiter: null,
    preview: {
      suggested_name: name,
      fields,
      rows: 3,
      skipped_deleted: 0,
      encoding: 'windows-1252',
      encoding_inferred: false,
      warnings: [],
      parts: [],
      part: null,
      remarks: [],
    },
    plan: {
      table_name: name,
      fields: fields.map((f) => ({ display_name: f.source_name, field_type: f.field_type, target: null })),
      into: null,
      widen: true,
      update: null,
    },
  };
}

const scan: FolderScan = {
  folder: '/set',
  tables: [
    { path: '/set/CUST.DBF', name: 'CUST.DBF', memo: null, size: 10 },
    { path: '/set/ORDERS.DBF', name: 'ORDERS.DBF', memo: 'ORDERS.DBT', size: 2048 },
    { path: '/set/BROKEN.DBF', name: 'BROKEN.DBF', memo: null, size: 1 },
  ],
  left_out: [{ reason: 'paradox', files: ['STOCK.PX'] }],
  folders: [],
};

const customers: TableDef = tableDef({ ident: 't_c', display_name: 'Customers', fields: [fieldDef({ ident: 'code', display_name: 'Code' })] });

function importer(log: unknown[][], names: Record<string, string>, deny = false): ImporterAdapter {
  return {
    choose: async () => null,
    chooseFolder: async () => structuredClone(scan),
    confirmTyped: async () => structuredClone(scan),
    preview: async (path, options) => {
      log.push(['preview', path, options]);
      if (path.includes('BROKEN')) throw { error: 'invalid', data: { message: 'dbase: bad header', said: null } };
      return found(path, names[path]!);
    },
    check: async (path) => {
      log.push(['check', path]);
      return { emptied: [path.includes('ORDERS') ? 2 : 0], widenings: [], remarks: [], update: null, stops: [] };
    },
    run: async (path, _options, plan) => {
      log.push(['run', path]);
      if (deny) throw { error: 'denied', data: { action: 'create tables', said: null } };
      const p = plan as { table_name: string };
      return { table: p.table_name, rows_imported: 3, skipped_deleted: 0, emptied: [0], warnings: [], updated: 0, unchanged: 0, left_out: 0 };
    },
  };
}

describe('a folder of Approach files', () => {
  let log: unknown[][];
  const names = { '/set/CUST.DBF': 'Customers', '/set/ORDERS.DBF': 'ORDERS' };
  const setUp = (deny = false, tables: TableDef[] = []) => {
    log = [];
    fakeHost(
      {
        list_tables: () => ({ response: 'tables', data: tables.map((t) => tableSummary(t)) }),
        describe_table: () => ({ response: 'table', data: tableDef(customers) }),
        list_relationships: () => ({ response: 'relationships', data: [] }),
      },
      { importer: importer(log, names, deny) },
    );
    folder.reset();
    wizard.reset();
  };
  beforeEach(() => setUp());

  it('plans every table, unticks the unreadable one and flags names already taken', async () => {
    setUp(false, [customers]);
    await folder.choose();
    expect(folder.rows.map((r) => r.name)).toEqual(['Customers', 'ORDERS', '']);
    expect(folder.rows.map((r) => r.ticked)).toEqual([true, true, false]);
    expect(folder.rows[2]!.unreadable).toBe('dbase: bad header');
    expect(folder.rows[1]!.emptied).toEqual([2]);
    expect(folder.nameTrouble).toEqual(['taken', null, null]);
    expect(folder.canImport).toBe(false);
    folder.tick(2, true);
    expect(folder.rows[2]!.ticked).toBe(false); // no plan, so it cannot be ticked
    folder.rename(0, 'orders ');
    expect(folder.nameTrouble).toEqual(['twice', 'twice', null]);
    folder.rename(0, 'Clients');
    expect(folder.canImport).toBe(true);
    expect(folder.rows[0]!.plan!.table_name).toBe('Clients');
  });

  it('rereads the files without an encoding of their own when the set takes one', async () => {
    await folder.choose();
    folder.rows[1]!.ownEncoding = true;
    folder.rows[1]!.options = { encoding: 'IBM850' };
    log.length = 0;
    await folder.setEncoding('windows-1252');
    const previews = log.filter((l) => l[0] === 'preview');
    expect(previews.map((l) => l[1])).toEqual(['/set/CUST.DBF', '/set/BROKEN.DBF']);
    expect(previews[0]![2]).toEqual({ encoding: 'windows-1252' });
  });

  it('imports the ticked files one after another and reports each', async () => {
    await folder.choose();
    await folder.run();
    expect(log.filter((l) => l[0] === 'run').map((l) => l[1])).toEqual(['/set/CUST.DBF', '/set/ORDERS.DBF']);
    expect(folder.phase).toBe('done');
    expect(folder.rows.map((r) => r.state)).toEqual(['imported', 'imported', 'waiting']);
    expect(folder.importedCount).toBe(2);
  });

  it('goes back to planning when the caller may not make tables and nothing was imported', async () => {
    setUp(true);
    await folder.choose();
    await folder.run();
    expect(folder.phase).toBe('planning');
    expect(folder.problem).toBe('You are not allowed to create tables.');
    expect(folder.rows[0]!.state).toBe('failed');
  });

  it('keeps a plan made in the wizard for a file under review', async () => {
    await folder.choose();
    await folder.review(1);
    expect(folder.reviewing).toBe(1);
    expect(wizard.plan!.table_name).toBe('ORDERS');
    await wizard.reread({ encoding: 'IBM850' });
    wizard.renameTable('Orders');
    folder.keepReview();
    expect(folder.reviewing).toBeNull();
    expect(wizard.plan).toBeNull();
    const row = folder.rows[1]!;
    expect(row.reviewed).toBe(true);
    expect(row.name).toBe('Orders');
    expect(row.ownEncoding).toBe(true);
    expect(row.options.encoding).toBe('IBM850');
  });

  it('hands a confirmed typed folder to the folder import', async () => {
    await wizard.openTyped('/set');
    expect(folder.listing?.folder).toBe('/set');
    expect(folder.rows).toHaveLength(3);
  });
});

describe('the wizard leftovers', () => {
  let log: unknown[][];
  const readOnly: TableDef = tableDef({
    ident: 't_p',
    display_name: 'Parts',
    fields: [fieldDef({ ident: 'code', display_name: 'Code', read_only: true }), fieldDef({ ident: 'name', display_name: 'Name' })],
  });
  const money: ImportPreview = {
    ...found('/d/x.mdb', 'Orders', 2),
    kind: 'access',
  };
  money.preview.fields[1] = {
    source_name: 'Name',
    source_type: 'Currency',
    field_type: { kind: 'decimal', scale: 4, currency: null },
    samples: ['1'],
    money: true,
  };
  money.plan.fields[1] = { display_name: 'Name', field_type: { kind: 'decimal', scale: 4, currency: null }, target: null };
  money.preview.parts = ['Orders', 'customers'];
  money.preview.part = 'Orders';

  beforeEach(() => {
    log = [];
    fakeHost(
      {
        describe_table: () => ({ response: 'table', data: tableDef(readOnly) }),
        list_tables: () => ({ response: 'tables', data: [tableSummary(readOnly)] }),
      },
      {
        importer: {
          choose: async () => '/d/x.mdb',
          chooseFolder: async () => null,
          confirmTyped: async () => true,
          preview: async (path, options) => {
            log.push(['preview', options]);
            const answer = structuredClone(money);
            answer.preview.part = (options as { part?: string }).part ?? 'Orders';
            return answer;
          },
          check: async (_p, _o, plan) => {
            log.push(['check', plan]);
            return {
              emptied: [0, 0],
              remarks: [],
              update: null,
              stops: [],
              // The engine lists widenings whatever the plan says; the page keeps them only while widening.
              widenings: [
                {
                  field: 'name',
                  display_name: 'Name',
                  from: { kind: 'text', max_len: 10 },
                  to: { kind: 'text', max_len: 64 },
                  saves: 1,
                  message: "'Name' will be widened",
                  said: { key: 'x.y', params: {} },
                },
              ],
            };
          },
          run: async () => ({ table: 'Parts', rows_imported: 3, skipped_deleted: 0, emptied: [0, 0], warnings: [], updated: 0, unchanged: 0, left_out: 0 }),
        },
      },
    );
    wizard.reset();
  });

  it('opens an Access file on its first table in name order and gives money columns a currency', async () => {
    await wizard.choose();
    expect(log.filter((l) => l[0] === 'preview').map((l) => l[1])).toEqual([{}, { part: 'customers' }]);
    expect(wizard.part).toBe('customers');
    const type = wizard.plan!.fields[1]!.field_type;
    expect(type.kind === 'decimal' && type.currency?.symbol).toBe('$');
  });

  it('holds back a column whose field is read-only until the person agrees, and widens only when asked', async () => {
    await wizard.choose();
    await wizard.intoTable('t_p');
    expect(wizard.heldBack.map((h) => [h.column, h.field.ident, h.agreed])).toEqual([['Code', 'code', false]]);
    expect(wizard.canImport).toBe(false);
    await wizard.run();
    expect(wizard.problem).toBe('Code is left out: your role can read Code but not change it.');
    wizard.leaveOut('code');
    expect(wizard.canImport).toBe(true);
    expect(wizard.widenings).toHaveLength(1);
    await wizard.setWiden(false);
    expect(wizard.widenings).toEqual([]);
    expect((log.at(-1)![1] as { widen: boolean }).widen).toBe(false);
  });
});
