// The wizard's check step as a person reads it: notes on the file, where the records go, and the run button.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import type { ImporterAdapter } from '../../engine/host';
import type { TableSummary } from '../../wire/protocol';
import { tEnglish as en } from '../../i18n';
import { schema } from '../../app/schema.svelte';
import { importStore } from './importStore.svelte';
import type { ImportPreview, ReadOptions } from './importRecords';
import { fieldDef, tableDef, tableSummary } from '../../testing/records';
import ImportScreen from './ImportScreen.svelte';

const found: ImportPreview = {
  path: '/data/orders.dbf',
  kind: 'dbase',
  delimiter: null,
  preview: {
    suggested_name: 'orders',
    fields: [
      { source_name: 'YEAR', source_type: 'N(4,0)', field_type: { kind: 'integer' }, samples: ['2019', '2024'], money: false, shown: { separator: false } },
      { source_name: 'MONTH', source_type: 'D', field_type: { kind: 'date' }, samples: ['2024-03-01'], money: false, shown: { date: 'month_year' } },
      { source_name: 'CODE', source_type: 'C(8)', field_type: { kind: 'text', max_len: 8 }, samples: ['A1'], money: false },
    ],
    rows: 3,
    skipped_deleted: 2,
    encoding: 'IBM850',
    encoding_inferred: true,
    warnings: [],
    parts: [],
    part: null,
    remarks: [],
  },
  plan: {
    table_name: 'orders',
    fields: [
      { display_name: 'YEAR', field_type: { kind: 'integer' }, target: null, shown: { separator: false } },
      { display_name: 'MONTH', field_type: { kind: 'date' }, target: null, shown: { date: 'month_year' } },
      { display_name: 'CODE', field_type: { kind: 'text', max_len: 8 }, target: null },
    ],
    into: null,
    widen: true,
    update: null,
  },
};

const orders = tableDef({
  ident: 't_orders',
  display_name: 'Orders',
  fields: [
    fieldDef({ ident: 'zone', display_name: 'Zone', field_type: { kind: 'text', max_len: null } }),
    fieldDef({ ident: 'code', display_name: 'code', field_type: { kind: 'text', max_len: null } }),
    fieldDef({ ident: 'amount', display_name: 'Amount', field_type: { kind: 'integer' } }),
    fieldDef({ ident: 'total', display_name: 'Total', field_type: { kind: 'integer' }, calculated: true }),
  ],
});

const importer: ImporterAdapter = {
  choose: async () => found.path,
  chooseFolder: async () => null,
  confirmTyped: async () => true,
  preview: async () => structuredClone(found),
  check: async () => ({ emptied: [0, 0, 0], widenings: [], remarks: [], update: null, stops: [] }),
  run: async () => Promise.reject(new Error('not run here')),
};

async function opened(tables: TableSummary[]) {
  fakeHost(
    {
      list_tables: () => ({ response: 'tables', data: tables }),
      describe_table: () => ({ response: 'table', data: orders }),
    },
    { importer },
  );
  await schema.reintrospect();
  render(ImportScreen);
  await importStore.open(found.path, {});
  await screen.findByText(en('import.file.size', { count: 3, fields: 3 }));
}

afterEach(() => {
  importStore.reset();
  resetHost();
});

describe('the import wizard’s check step', () => {
  it('says what the file holds, what was guessed and what is left behind', async () => {
    await opened([]);
    expect(screen.getByText(en('import.file.guessedNote', { encoding: 'IBM850' }))).toBeTruthy();
    expect(screen.getByText(en('import.file.deleted', { count: 2 }))).toBeTruthy();
    expect(screen.getByText(en('import.columns.source', { name: 'YEAR', type: 'N(4,0)' }))).toBeTruthy();
    expect(screen.getByText(en('import.columns.years', { example: '2026' }))).toBeTruthy();
    expect(screen.getByText(en('import.columns.monthYear'))).toBeTruthy();
    expect(screen.getByRole('button', { name: en('import.run', { count: 3 }) })).toBeTruthy();
  });

  it('offers in one step the encoding the file’s bytes point to, and nothing when they point nowhere', async () => {
    await opened([]);
    expect(screen.queryByText(en('import.file.readAs', { encoding: 'windows-1251' }))).toBeNull();
    const asked: unknown[] = [];
    importer.preview = async (_path, given) => {
      const options = given as ReadOptions;
      asked.push(options);
      const answer = structuredClone(found);
      if (options.encoding == null) answer.preview.encoding_suggested = 'windows-1251';
      else Object.assign(answer.preview, { encoding: options.encoding, encoding_inferred: false });
      return answer;
    };
    await importStore.reread({});
    expect(screen.getByText(en('import.file.suggestedNote', { encoding: 'windows-1251' }))).toBeTruthy();
    await fireEvent.click(screen.getByRole('button', { name: en('import.file.readAs', { encoding: 'windows-1251' }) }));
    await waitFor(() => expect(asked.at(-1)).toMatchObject({ encoding: 'windows-1251' }));
    await waitFor(() => expect(screen.queryByText(en('import.file.suggestedNote', { encoding: 'windows-1251' }))).toBeNull());
    expect(screen.queryByText(en('import.file.guessedNote', { encoding: 'windows-1251' }))).toBeNull();
    importer.preview = async () => structuredClone(found);
  });

  it('offers the next likeliest encoding of a guessed one, and nothing once one is chosen', async () => {
    await opened([]);
    expect(screen.queryByText(en('import.file.otherNote', { encoding: 'ISO-8859-13' }))).toBeNull();
    const asked: unknown[] = [];
    importer.preview = async (_path, given) => {
      const options = given as ReadOptions;
      asked.push(options);
      const answer = structuredClone(found);
      if (options.encoding == null) Object.assign(answer.preview, { encoding: 'windows-1252', encoding_inferred: true, encoding_other: 'ISO-8859-13' });
      else Object.assign(answer.preview, { encoding: options.encoding, encoding_inferred: false });
      return answer;
    };
    await importStore.reread({});
    expect(screen.getByText(en('import.file.otherNote', { encoding: 'ISO-8859-13' }))).toBeTruthy();
    await fireEvent.click(screen.getByRole('button', { name: en('import.file.readAs', { encoding: 'ISO-8859-13' }) }));
    await waitFor(() => expect(asked.at(-1)).toMatchObject({ encoding: 'ISO-8859-13' }));
    await waitFor(() => expect(screen.queryByText(en('import.file.otherNote', { encoding: 'ISO-8859-13' }))).toBeNull());
    importer.preview = async () => structuredClone(found);
  });

  it('reads the numbers with the mark a remark shows, and as written again', async () => {
    await opened([]);
    expect(screen.queryByRole('button', { name: en('import.file.readMarks', { mark: ',' }) })).toBeNull();
    const asked: ReadOptions[] = [];
    importer.preview = async (_path, given) => {
      const options = given as ReadOptions;
      asked.push(options);
      const answer = structuredClone(found);
      const params = { column: 'Prezzo', sample: '1.199,99', reads: '1199.99', decimal: ',' };
      answer.preview.remarks = options.decimal_mark ? [] : [{ message: 'marks', said: { key: 'import.numberMarks', params } }];
      return answer;
    };
    await importStore.reread({});
    await fireEvent.click(screen.getByRole('button', { name: en('import.file.readMarks', { mark: ',' }) }));
    await waitFor(() => expect(asked.at(-1)).toMatchObject({ decimal_mark: ',' }));
    expect(await screen.findByText(en('import.file.marksRead', { mark: ',' }))).toBeTruthy();
    await fireEvent.click(screen.getByRole('button', { name: en('import.file.readPlain') }));
    await waitFor(() => expect(asked.at(-1)?.decimal_mark ?? null).toBeNull());
    expect(await screen.findByRole('button', { name: en('import.file.readMarks', { mark: ',' }) })).toBeTruthy();
    importer.preview = async () => structuredClone(found);
  });

  it('asks for a name while the new table has none, and has no table to add to in an empty database', async () => {
    await opened([]);
    expect(screen.getByText(en('import.where.noTables'))).toBeTruthy();
    expect((screen.getByLabelText(en('import.where.addExisting')) as HTMLInputElement).disabled).toBe(true);
    expect(screen.queryByText(en('import.where.nameNeeded'))).toBeNull();
    await fireEvent.input(screen.getByLabelText(en('import.where.tableName')), { target: { value: '  ' } });
    expect(await screen.findByText(en('import.where.nameNeeded'))).toBeTruthy();
  });

  it('adds to the only table at once, offers its writable fields in name order, and says what adding does', async () => {
    await opened([tableSummary({ ident: 't_orders', display_name: 'Orders', field_count: 4 })]);
    await fireEvent.click(screen.getByLabelText(en('import.where.addExisting')));
    await screen.findByText(en('import.where.addedTo', { table: 'Orders' }));
    const into = screen.getAllByRole('combobox').find((c) => c.querySelector('option')?.textContent === en('import.columns.leftOut'))!;
    expect([...into.querySelectorAll('option')].map((o) => o.textContent)).toEqual([en('import.columns.leftOut'), 'Amount', 'code', 'Zone']);
    expect(screen.getByRole('button', { name: en('import.runInto', { count: 3, table: 'Orders' }) })).toBeTruthy();
    await fireEvent.click(screen.getByLabelText(en('import.where.makeNew')));
    await waitFor(() => expect(importStore.plan?.into).toBeNull());
  });

  it('lists the tables after "Choose a table…" when there are several', async () => {
    await opened([tableSummary({ ident: 't_orders', display_name: 'Orders' }), tableSummary({ ident: 't_bills', display_name: 'Bills' })]);
    await fireEvent.click(screen.getByLabelText(en('import.where.addExisting')));
    const list = await screen.findByRole('combobox', { name: en('import.where.addExisting') });
    expect([...list.querySelectorAll('option')].map((o) => o.textContent)).toEqual([en('import.where.chooseTable'), 'Bills', 'Orders']);
    expect(importStore.plan?.into).toBeNull();
  });

  it('changes a column’s type in the picker on Save only, length and all', async () => {
    await opened([]);
    const change = () => screen.getByRole('button', { name: en('import.columns.changeTypeOf', { column: 'CODE' }) });
    await fireEvent.click(change());
    const kind = screen.getByRole('combobox', { name: en('import.columns.typeOf', { column: 'CODE' }) });
    await fireEvent.change(kind, { target: { value: 'memo' } });
    await fireEvent.click(screen.getByRole('button', { name: en('common.cancel') }));
    expect(importStore.plan?.fields[2]?.field_type).toEqual({ kind: 'text', max_len: 8 });

    await fireEvent.click(change());
    const longest = screen.getByLabelText(en('designer.longest'));
    await fireEvent.input(longest, { target: { value: '20' } });
    await fireEvent.click(screen.getByRole('button', { name: en('common.save') }));
    await waitFor(() => expect(importStore.plan?.fields[2]?.field_type).toEqual({ kind: 'text', max_len: 20 }));
    expect(screen.queryByRole('button', { name: en('common.save') })).toBeNull();
  });

  it.each([
    ['a decimal without currency keeps', { kind: 'decimal', scale: 2, currency: null }, { separator: false }],
    ['text loses', { kind: 'text', max_len: null }, undefined],
  ] as const)('a year column retyped as %s its plain look', async (_what, type, shown) => {
    await opened([]);
    await importStore.retype(0, type);
    expect(importStore.plan?.fields[0]?.shown).toEqual(shown);
  });
});

describe('the import wizard from one file to the next', () => {
  it('names the file by its own name, and "Choose another file" goes back to choosing', async () => {
    await opened([]);
    expect(screen.getByText('orders.dbf')).toHaveAttribute('title', '/data/orders.dbf');
    await fireEvent.click(screen.getByRole('button', { name: 'Choose another file' }));
    expect(importStore.step).toBe('choose');
    expect(importStore.path).toBeNull();
  });

  it('starts afresh each time the screen opens', async () => {
    await opened([]);
    importStore.problem = 'an old failure';
    render(ImportScreen);
    expect(importStore.step).toBe('choose');
    expect(importStore.problem).toBeNull();
  });

  it('keeps a run going while the screen is away, and shows its outcome on the way back', async () => {
    await opened([]);
    let answer!: () => void;
    importer.run = () =>
      new Promise((resolve) => {
        answer = () =>
          resolve({ table: 'orders', rows_imported: 3, skipped_deleted: 0, emptied: [0, 0, 0], warnings: [], updated: 0, unchanged: 0, left_out: 0 });
      });
    try {
      const running = importStore.run();
      await waitFor(() => expect(screen.getByRole('button', { name: 'Choose another file' })).toBeDisabled());
      cleanup();
      render(ImportScreen);
      expect(importStore.running).toBe(true);
      expect(screen.getByRole('button', { name: 'Choose another file' })).toBeDisabled();
      cleanup();
      answer();
      await running;
      const { container } = render(ImportScreen);
      expect(importStore.step).toBe('done');
      await waitFor(() => expect(container.querySelector('[data-test="import-outcome"]')).not.toBeNull());
    } finally {
      importer.run = async () => Promise.reject(new Error('not run here'));
    }
  });

  it('says after the run, in the past, how many values were left empty', async () => {
    await opened([]);
    importer.run = async () => ({
      table: 'orders',
      rows_imported: 3,
      skipped_deleted: 2,
      emptied: [1, 0, 2],
      warnings: [],
      updated: 0,
      unchanged: 0,
      left_out: 0,
    });
    try {
      await importStore.run();
      expect(await screen.findByText(en('import.done.emptied', { count: 3 }))).toBeTruthy();
      expect(en('import.done.emptied', { count: 3 })).toBe('3 values could not be held by the type chosen for their column and are empty.');
      expect(screen.queryByText(en('import.where.emptied', { count: 3 }))).toBeNull();
    } finally {
      importer.run = async () => Promise.reject(new Error('not run here'));
    }
  });

  it('clears an old failure when there is nothing left to check', async () => {
    await opened([tableSummary({ ident: 't_orders', display_name: 'Orders', field_count: 4 })]);
    await importStore.intoTable('t_orders');
    for (let i = 0; i < 3; i++) await importStore.retarget(i, null);
    expect(importStore.nothingAimed).toBe(true);
    importStore.problem = 'the check failed';
    // No column goes into the table: nothing to check, and the old failure no longer stands.
    await importStore.recheck();
    expect(importStore.problem).toBeNull();
  });
});

describe('the import wizard by keyboard', () => {
  it('starts the check step in the table name, where Enter runs the import', async () => {
    const run = vi.spyOn(importStore, 'run').mockResolvedValue();
    await opened([]);
    const name = screen.getByLabelText(en('import.where.tableName'));
    await waitFor(() => expect(name).toHaveFocus());
    await fireEvent.keyDown(name, { key: 'Enter' });
    expect(run).toHaveBeenCalledTimes(1);
    run.mockRestore();
  });

  it('keeps the focus on a column’s type through its picker: in on opening, back on Save, Cancel and Escape', async () => {
    await opened([]);
    const change = () => screen.getByRole('button', { name: en('import.columns.changeTypeOf', { column: 'CODE' }) });
    const kind = () => screen.getByRole('combobox', { name: en('import.columns.typeOf', { column: 'CODE' }) });
    await fireEvent.click(change());
    await waitFor(() => expect(kind()).toHaveFocus());
    await fireEvent.keyDown(kind(), { key: 'Escape' });
    await waitFor(() => expect(change()).toHaveFocus());
    expect(screen.queryByRole('button', { name: en('common.save') })).toBeNull();

    for (const button of ['common.cancel', 'common.save']) {
      await fireEvent.click(change());
      await fireEvent.click(screen.getByRole('button', { name: en(button) }));
      await waitFor(() => expect(change()).toHaveFocus());
    }

    // Enter in the length box saves, as the Save button does.
    await fireEvent.click(change());
    const longest = screen.getByLabelText(en('designer.longest'));
    await fireEvent.input(longest, { target: { value: '30' } });
    await fireEvent.keyDown(longest, { key: 'Enter' });
    await waitFor(() => expect(importStore.plan?.fields[2]?.field_type).toEqual({ kind: 'text', max_len: 30 }));
    await waitFor(() => expect(change()).toHaveFocus());
  });
});
