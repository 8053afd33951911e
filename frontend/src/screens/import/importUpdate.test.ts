// The wizard's store when a file updates the records of a table, and when the file is a workbook.
import { beforeEach, describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import UpdateChoice from './UpdateChoice.svelte';
import { fakeHost } from '../../testing/fakeHost';
import type { ImporterAdapter } from '../../engine/host';
import type { TableDef } from '../../wire/protocol';
import { importStore as store } from './importStore.svelte';
import type { ImportCheck, ImportPlan, ImportPreview, UpdateCheck } from './importRecords';
import { fieldDef, tableDef, tableSummary } from '../../testing/records';

const column = (name: string) => ({ source_name: name, source_type: 'text', field_type: { kind: 'text' as const, max_len: null }, samples: [], money: false });
const planned = (name: string) => ({ display_name: name, field_type: { kind: 'text' as const, max_len: null }, target: null });

function previewOf(kind: ImportPreview['kind'], names: string[], parts: string[] = [], part: string | null = null): ImportPreview {
  return {
    path: '/data/file',
    kind,
    delimiter: kind === 'delimited' ? ',' : null,
    preview: {
      suggested_name: 'file',
      fields: names.map(column),
      rows: 10,
      skipped_deleted: 0,
      encoding: 'UTF-8',
      encoding_inferred: false,
      warnings: [],
      parts,
      part,
      remarks: [],
    },
    plan: { table_name: 'file', fields: names.map(planned), into: null, widen: true, update: null },
  };
}

const customers = (rights?: TableDef['rights'] | null): TableDef =>
  tableDef({
    ident: 't_customers',
    display_name: 'Customers',
    // A table whose rights the engine does not name lets the person do everything.
    rights: rights ?? { create: true, update: true, delete: true },
    fields: [
      fieldDef({ ident: 'no', display_name: 'CustomerNo', field_type: { kind: 'text', max_len: null } }),
      fieldDef({ ident: 'name', display_name: 'Name', field_type: { kind: 'text', max_len: null }, required: true }),
      fieldDef({ ident: 'town', display_name: 'Town', field_type: { kind: 'text', max_len: null } }),
    ],
  });

const reading = { file: 'f1', records: [[1, 4, 2]] as [number, number, number][], choice: null };
const counted = (over: Partial<UpdateCheck> = {}): UpdateCheck => ({
  updated: 3,
  unchanged: 0,
  added: 1,
  unmatched: 0,
  blank: 0,
  stops: [],
  stops_more: 0,
  stopping_rows: 0,
  reading,
  ...over,
});

interface Setup {
  found?: ImportPreview;
  table?: TableDef;
  update?: Partial<UpdateCheck>;
}

function start({ found = previewOf('delimited', ['CustomerNo', 'Name']), table = customers(), update }: Setup = {}) {
  const log: { op: string; options?: unknown; plan?: ImportPlan }[] = [];
  const importer: ImporterAdapter = {
    choose: async () => '/data/file',
    chooseFolder: async () => null,
    confirmTyped: async () => true,
    preview: async (_path, options) => {
      log.push({ op: 'preview', options });
      const part = (options as { part?: string }).part;
      const answer = structuredClone(found);
      if (part) answer.preview.part = part;
      return answer;
    },
    check: async (_path, _options, plan) => {
      const p = JSON.parse(JSON.stringify(plan)) as ImportPlan;
      log.push({ op: 'check', plan: p });
      const check: ImportCheck = { emptied: p.fields.map(() => 0), widenings: [], remarks: [], update: p.update ? counted(update) : null, stops: [] };
      return check;
    },
    run: async (_path, _options, plan) => {
      log.push({ op: 'run', plan: JSON.parse(JSON.stringify(plan)) as ImportPlan });
      return { table: 'Customers', rows_imported: 1, skipped_deleted: 0, emptied: [0, 0], warnings: [], updated: 3, unchanged: 0, left_out: 0 };
    },
  };
  fakeHost(
    { describe_table: () => ({ response: 'table', data: tableDef(table) }), list_tables: () => ({ response: 'tables', data: [].map((t) => tableSummary(t)) }) },
    { importer },
  );
  store.reset();
  return log;
}

async function intoCustomers() {
  await store.choose();
  await store.intoTable('t_customers');
}

describe('updating records from a file', () => {
  let log: ReturnType<typeof start>;
  beforeEach(() => {
    log = start();
  });

  it('checks only once a field is matched on, and runs with what the check read', async () => {
    await intoCustomers();
    expect(store.rowsDo).toBe('add');
    const checks = log.filter((l) => l.op === 'check').length;
    await store.setRowsDo('updateOrAdd');
    expect(store.needsMatch).toBe(true);
    expect(store.canImport).toBe(false);
    expect(log.filter((l) => l.op === 'check')).toHaveLength(checks);
    await store.matchField(0, 'no');
    expect(store.plan!.update).toEqual({ match_on: ['no'], add_rest: true, empty_clears: false, read: null });
    expect(store.updating?.updated).toBe(3);
    expect(store.canImport).toBe(true);
    await store.run();
    const sent = log.at(-1)!;
    expect(sent.op).toBe('run');
    expect(sent.plan!.update!.read).toEqual(reading);
    expect(store.step).toBe('done');
  });

  it('gives back the fields matched on and the empty-cell choice after adding for a while', async () => {
    await intoCustomers();
    await store.setRowsDo('update');
    await store.matchField(0, 'no');
    await store.matchField(1, 'name');
    await store.setEmptyKeeps(false);
    await store.setRowsDo('add');
    expect(store.plan!.update).toBeNull();
    await store.setRowsDo('update');
    expect(store.plan!.update).toEqual({ match_on: ['no', 'name'], add_rest: false, empty_clears: true, read: null });
  });

  it('leaving out the column of a field matched on names the field and holds the run without asking', async () => {
    await intoCustomers();
    await store.setRowsDo('update');
    await store.matchField(0, 'no');
    const asked = log.length;
    await store.retarget(0, null);
    expect(store.matchUnaimed).toEqual(['CustomerNo']);
    expect(store.updating).toBeNull();
    expect(store.canImport).toBe(false);
    expect(log).toHaveLength(asked);
  });

  it('offers only the fields some column goes into, and keeps matching through a reread', async () => {
    await intoCustomers();
    expect(store.matchable.map((f) => f.ident)).toEqual(['no', 'name']);
    await store.setRowsDo('update');
    await store.matchField(0, 'name');
    await store.reread({ has_header: true });
    expect(store.plan!.into).toBe('t_customers');
    expect(store.matchOn).toEqual(['name']);
  });

  it('an update leaves required fields to the engine: Name unfilled does not hold it back', async () => {
    log = start({ found: previewOf('delimited', ['CustomerNo', 'Town']) });
    await intoCustomers();
    expect(store.unfilled).toEqual(['Name']);
    await store.setRowsDo('update');
    await store.matchField(0, 'no');
    expect(store.unfilled).toEqual([]);
    expect(store.canImport).toBe(true);
  });
});

describe('what the role and the check allow', () => {
  it.each([
    ['update and add', { create: true, update: true, delete: false }, ['add', 'update', 'updateOrAdd']],
    ['update only', { create: false, update: true, delete: false }, ['add', 'update']],
    ['neither', { create: false, update: false, delete: false }, ['add']],
    ['no rights said', null, ['add', 'update', 'updateOrAdd']],
  ] as const)('a role that may %s can choose %j', async (_, rights, allowed) => {
    start({ table: customers(rights) });
    await intoCustomers();
    const reached: string[] = [];
    for (const choice of ['update', 'updateOrAdd', 'add'] as const) {
      await store.setRowsDo('add');
      await store.setRowsDo(choice);
      if (store.rowsDo === choice) reached.push(choice);
    }
    expect(reached.sort()).toEqual([...allowed].sort());
  });

  it.each<[string, Partial<UpdateCheck>, boolean]>([
    ['rows that stop it', { stops: [{ message: 'Rows 3 and 9 …', said: { key: 'import.update.sameRecord', params: {} } }], stopping_rows: 2 }, false],
    ['a stop for the whole import', { stops: [{ message: 'x', said: { key: 'import.update.cannotAdd', params: {} } }] }, false],
    ['no stops', {}, true],
  ])('a check with %s lets it run: %s', async (_, update, runs) => {
    start({ update });
    await intoCustomers();
    await store.setRowsDo('update');
    await store.matchField(0, 'no');
    expect(store.canImport).toBe(runs);
  });

  it('a refused run keeps the check step and shows the engine words', async () => {
    const log = start();
    await intoCustomers();
    await store.setRowsDo('update');
    await store.matchField(0, 'no');
    fakeHost(
      {},
      {
        importer: {
          choose: async () => null,
          chooseFolder: async () => null,
          confirmTyped: async () => false,
          preview: async () => null,
          check: async () => null,
          run: async () => {
            throw {
              error: 'invalid',
              data: { message: 'x', said: { key: 'import.update.busy', params: { table: 'Customers', record: '7', row: '2', holder: 'Ann' } } },
            };
          },
        },
      },
    );
    await store.run();
    expect(log.some((l) => l.op === 'run')).toBe(false);
    expect(store.step).toBe('check');
    expect(store.problem).toBe(
      "Record 7, which row 2 of the file matches, is being edited by Ann right now, so nothing was changed in 'Customers'. Try again when they have finished.",
    );
  });
});

describe('the rows-do choice on the screen', () => {
  it('greys what the role may not do and the fields no column goes into', async () => {
    start({ table: customers({ create: false, update: true, delete: false }) });
    await intoCustomers();
    await store.setRowsDo('update');
    render(UpdateChoice);
    await tick();
    expect((screen.getByRole('radio', { name: 'Update the records that match, and add the rest' }) as HTMLInputElement).disabled).toBe(true);
    expect((screen.getByRole('radio', { name: 'Update the records that match' }) as HTMLInputElement).disabled).toBe(false);
    expect(screen.getByText('Your role may not add records to Customers, so the rest cannot be added.')).toBeTruthy();
    const list = screen.getByRole('combobox', { name: 'Match on, field 1' });
    const options = [...list.querySelectorAll('option')].map((o) => [o.textContent, o.disabled]);
    expect(options).toEqual([
      ['Choose a field', false],
      ['CustomerNo', false],
      ['Name', false],
      ['Town (no column goes into it)', true],
    ]);
  });

  it('shows a row the table would refuse as the stop it is, and holds the run back', async () => {
    // As the engine words a rule met on the check's rehearsal: the cause, the row and the field's value.
    const said = {
      key: 'import.update.wouldStop',
      params: {
        table: 'Customers',
        why: 'Name must be filled in',
        whyKey: 'rule.required',
        'why.field': 'Name',
        where: ', at row 3 of the file where CustomerNo is C7',
        whereKey: 'import.atRowWhere',
        'where.row': '3',
        count: '1',
        'where.held.1': 'CustomerNo is C7',
        'where.held.1Key': 'import.holds',
        'where.held.1.field': 'CustomerNo',
        'where.held.1.value': 'C7',
      },
    };
    start({ update: { stops: [{ message: 'Name must be filled in …', said }] } });
    await intoCustomers();
    await store.setRowsDo('update');
    await store.matchField(0, 'no');
    render(UpdateChoice);
    await tick();
    const stops = screen.getByText('The import cannot start:').closest('[data-test="import-update-stops"]') as HTMLElement;
    expect(stops.querySelector('[data-test="import-stop"]')?.textContent).toContain(', at row 3 of the file where CustomerNo is C7');
    expect(stops.querySelector('[data-test="import-stop"]')?.textContent).toContain('the import would stop there and change nothing in');
    expect(store.canImport).toBe(false);
  });

  it('shows no fifth list once four fields are matched on', async () => {
    start({
      found: previewOf('delimited', ['A', 'B', 'C', 'D', 'E']),
      table: tableDef({
        ident: 't_customers',
        display_name: 'Customers',
        fields: ['A', 'B', 'C', 'D', 'E'].map((n) => ({ ident: n.toLowerCase(), display_name: n, field_type: { kind: 'text', max_len: null } })),
      }),
    });
    await intoCustomers();
    await store.setRowsDo('update');
    render(UpdateChoice);
    for (const [place, field] of ['a', 'b', 'c', 'd'].entries()) await store.matchField(place, field);
    await tick();
    expect(screen.getAllByRole('combobox')).toHaveLength(4);
    await store.matchField(1, null);
    await tick();
    expect(screen.getAllByRole('combobox')).toHaveLength(4);
    expect(store.matchOn).toEqual(['a', 'c', 'd']);
  });
});

describe('workbooks', () => {
  it.each([
    ['delimited', true, true],
    ['spreadsheet', true, false],
    ['dbase', false, true],
    ['access', false, false],
  ] as const)('a %s file offers the header choice: %s, the encoding: %s', async (kind, header, encoding) => {
    start({ found: previewOf(kind, ['CustomerNo']) });
    await store.choose();
    expect([store.hasHeaderChoice, store.hasEncodingChoice]).toEqual([header, encoding]);
  });

  it('reads another sheet when one is chosen, and not the one shown', async () => {
    const log = start({ found: previewOf('spreadsheet', ['CustomerNo'], ['Zeta', 'Alpha'], 'Zeta') });
    await store.choose();
    expect(store.parts).toEqual(['Zeta', 'Alpha']);
    await store.choosePart('Zeta');
    expect(log.filter((l) => l.op === 'preview')).toHaveLength(1);
    await store.choosePart('Alpha');
    expect(log.filter((l) => l.op === 'preview').at(-1)!.options).toEqual({ delimiter: null, part: 'Alpha' });
    expect(store.part).toBe('Alpha');
  });

  it('lists the tables of an Access file in name order', async () => {
    start({ found: previewOf('access', ['CustomerNo'], ['orders 10', 'Orders 9', 'customers'], 'orders 10') });
    await store.choose();
    expect(store.parts).toEqual(['customers', 'Orders 9', 'orders 10']);
  });
});
