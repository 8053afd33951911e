// The gallery's importer answers as the program does, so the wizard goes from the file to the table.
import { describe, expect, it } from 'vitest';
import { asCheck, asOutcome, asPreview } from '../screens/import/importRecords';
import { bookshopSeed } from '../engine/browser/seeds/bookshop';
import { demoImporter, type DemoFile } from './demoImporter';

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
