// The gallery's importer answers as the program does, so the wizard goes from the file to the table.
import { describe, expect, it } from 'vitest';
import { asCheck, asOutcome, asPreview } from '../screens/import/importRecords';
import { bookshopSeed } from '../engine/browser/seeds/bookshop';
import { demoImporter, type DemoFile } from './demoImporter';
import { stateById } from './states';
import { giveServices } from '../testing/fakeHost';
import { importStore } from '../screens/import/importStore.svelte';
import { schema } from '../app/schema.svelte';
import type { BrowserEngine } from '../engine/browser/browserEngine';
import type { Value } from '../wire/protocol';

const file: DemoFile = {
  columns: [
    { name: 'Name', kind: 'text' },
    { name: 'Joined', kind: 'date' },
  ],
  rows: [
    ['Ada', '2024-01-02'],
    ['Bram', '2024-02-03'],
  ],
};

describe('the importer of a gallery state', () => {
  it('previews, checks and runs in the shapes the wizard reads, into the state’s own engine', async () => {
    const engine = bookshopSeed();
    const importer = demoImporter(engine, file);
    const path = await importer.choose();
    const preview = asPreview(await importer.preview(path as string, {}));
    expect(preview.preview.fields.map((f) => f.field_type.kind)).toEqual(['text', 'date']);
    expect(asCheck(await importer.check(path as string, {}, preview.plan)).emptied).toEqual([0, 0]);
    const outcome = asOutcome(await importer.run(path as string, {}, { ...preview.plan, table_name: 'Members' }));
    expect(outcome).toMatchObject({ table: 'Members', rows_imported: 2 });
    const listed = await engine.execute({ command: 'list_tables' } as never);
    expect(JSON.stringify(listed)).toContain('Members');
  });

  it('refuses the run as a database that will not take it', async () => {
    const failing = { error: 'invalid', data: { message: 'no', said: null } };
    const importer = demoImporter(bookshopSeed(), { ...file, failing });
    const preview = asPreview(await importer.preview('orders.csv', {}));
    await expect(importer.run('orders.csv', {}, preview.plan)).rejects.toBe(failing);
  });
});

// The gallery's "import updates" state, taken through the wizard's own store as a person would: into
// Customers, updating the records whose email matches.
describe('the gallery’s update import', () => {
  async function intoCustomers(rowsDo: 'update' | 'updateOrAdd') {
    const built = stateById('importupdate').build();
    const engine = built.engine as BrowserEngine;
    giveServices({ engine, importer: built.importer });
    schema.reset();
    importStore.reset();
    const customers = engine.tableNamed('Customers');
    await importStore.choose();
    expect(importStore.found?.path).toBe('customers.csv');
    await importStore.intoTable(customers);
    await importStore.setRowsDo(rowsDo);
    await importStore.matchField(0, 'email');
    const balances = async () => {
      const page = await engine.execute({ command: 'query_rows', args: { table: customers, limit: 100 } });
      if (page.response !== 'rows') return {};
      const at = (ident: string) => page.data.columns.indexOf(ident);
      const amount = (v: Value | undefined) => (v && v.type === 'decimal' ? Number(v.value) : null);
      return Object.fromEntries(page.data.rows.map((r) => [JSON.stringify(r.values[at('email')]), amount(r.values[at('balance')])]));
    };
    return { engine, balances };
  }
  const email = (text: string) => JSON.stringify({ type: 'text', value: text });

  it('updates the matched records, leaves alone the one that already holds the file’s balance and leaves the stranger out', async () => {
    const { balances } = await intoCustomers('update');
    expect(importStore.problem).toBeNull();
    expect(importStore.updating).toMatchObject({ updated: 2, unchanged: 1, added: 0, unmatched: 1, blank: 0, stops: [] });
    expect(importStore.canImport).toBe(true);
    await importStore.run();
    expect(importStore.problem).toBeNull();
    expect(importStore.step).toBe('done');
    expect(importStore.outcome).toMatchObject({ table: 'Customers', updated: 2, unchanged: 1, rows_imported: 0, left_out: 1 });
    const after = await balances();
    expect(after[email('ada.ashworth@example.org')]).toBe(12);
    expect(after[email('cora.caldicott@example.org')]).toBe(300);
    expect(after[email('bram.bellweather@example.org')]).toBe(137);
    expect(after[email('new.reader@example.org')]).toBeUndefined();
  });

  it('stops before adding the stranger, as the file fills no Name, which every customer must have', async () => {
    const { balances } = await intoCustomers('updateOrAdd');
    const before = await balances();
    expect(importStore.updating).toMatchObject({ updated: 2, unchanged: 1, added: 1, unmatched: 0 });
    expect(importStore.updating?.stops.map((s) => s.said.key)).toEqual(['import.update.unfilled']);
    expect(importStore.updating?.stops[0]?.message).toContain("fills 'Name', which every record of 'Customers' must have. So the 1 row");
    expect(importStore.canImport).toBe(false);
    await importStore.run();
    expect(importStore.step).toBe('check');
    expect(await balances()).toEqual(before);
  });
});
