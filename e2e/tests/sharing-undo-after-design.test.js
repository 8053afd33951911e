// Undo of a delete while the table's design changes: a desk deletes two visits and is offered Undo; a field's type
// changed at the host, or in the desk's own designer, takes the offer away with the reason, and the records stay
// deleted; a rename at the host leaves the offer, and Undo puts the records back as they were. Read back through the
// host's engine each time.
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { invokeOk } from '../lib/loopback.js';
import { engineCall } from '../lib/customers.js';
import { servesPage } from '../lib/server.js';
import { hostAndTwoDesks, hostOnLoopback, officeDatabase, signedInPage } from '../lib/two-desks.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
const three = hostAndTwoDesks('velk-undo-after-design-', missing);
const engine = engineCall;
const text = (value) => ({ type: 'text', value });

test(
  'a delete at a desk is put back after a rename, and its Undo is taken away with the reason after a type change',
  { skip: missing ?? false, timeout: 300_000 },
  async () => {
    await officeDatabase(three, [['clara', 'Clara Clerk']]);
    const made = await engine(three.office, 'create_table', {
      display_name: 'Visits',
      fields: [
        { display_name: 'Name', field_type: { kind: 'text' } },
        { display_name: 'Amount', field_type: { kind: 'decimal', scale: 2, currency: null } },
        { display_name: 'Mark', field_type: { kind: 'text' } },
      ],
    });
    const table = made.data.ident;
    const [nameField, amountField, markField] = made.data.fields.map((f) => f.ident);
    const names = ['Ada', 'Ben', 'Cy', 'Dag', 'Eli', 'Fay'];
    await engine(three.office, 'commit_edit', {
      table,
      edits: names.map((name, i) => ({
        edit: 'insert',
        values: { [nameField]: text(name), [amountField]: { type: 'decimal', value: `${i + 1}.50` }, [markField]: text(`m${i}`) },
      })),
    });
    const stored = async () => {
      const read = await engine(three.office, 'query_rows', { table, sort: [], offset: 0, limit: 50, find: null });
      const at = (ident) => read.data.columns.indexOf(ident);
      return read.data.rows.map((r) => `${r.values[at(nameField)].value} ${r.values[at(amountField)].value}`);
    };
    const before = await stored();

    const shared = await invokeOk(three.office, 'start_sharing', {});
    const page = await signedInPage(three.office, three.desks[0], hostOnLoopback(shared), 'clara');
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const openVisits = async () => {
      await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Visits', exact: true }).click();
      await page.getByRole('heading', { level: 1, name: 'Visits' }).waitFor();
    };
    await page.goto(three.desks[0].bridge.url);
    await openVisits();
    const remove = async (...who) => {
      for (const name of who) {
        const row = page.locator('[data-grid-sheet] [role="row"]').filter({ has: page.getByRole('button', { name: `Name: ${name}`, exact: true }) });
        await row.getByRole('button', { name: 'Delete this record' }).click();
      }
      await page.getByRole('button', { name: 'Save changes' }).click();
      await page.getByText(`${who.length} records deleted.`).waitFor();
      await page.getByRole('button', { name: 'Undo', exact: true }).waitFor();
    };
    const withdrawn = () => page.getByText("The design of 'Visits' changed since these records were deleted, so Undo is no longer offered here.");

    // An ordinary day: a field renamed at the host, and Undo still puts the two back exactly as they were.
    await remove('Ada', 'Ben');
    await engine(three.office, 'rename_field', { table, field: markField, display_name: 'Tag' });
    await page.getByRole('columnheader', { name: /^Tag/ }).waitFor({ timeout: 15_000 });
    await page.getByRole('button', { name: 'Undo', exact: true }).click();
    await page.getByText('2 records put back.').waitFor();
    assert.deepEqual((await stored()).sort(), [...before].sort(), 'put back after a rename');

    // A type change at the host, heard by the desk: the offer goes, with the reason, and nothing comes back.
    await remove('Cy', 'Dag');
    await engine(three.office, 'change_field_type', { table, field: amountField, field_type: { kind: 'number' } });
    await withdrawn().waitFor({ timeout: 15_000 });
    assert.equal(await page.getByRole('button', { name: 'Undo', exact: true }).count(), 0, 'no Undo after a type change elsewhere');
    await page.screenshot({ path: join(shots, 'undo-after-type-change-at-host.png') });
    await page.keyboard.press('Control+z');
    await page.waitForTimeout(1000);
    assert.equal((await stored()).length, names.length - 2, 'Ctrl+Z brings nothing back once the offer is gone');

    // A type change in the desk's own designer, with the offer still on the grid it left.
    await remove('Eli', 'Fay');
    await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Schema', exact: true }).click();
    await page.locator('[data-test="designer-tables"]').getByRole('button', { name: 'Visits', exact: true }).click();
    await page.getByRole('button', { name: 'Type of Amount' }).click();
    const editor = page.getByRole('dialog', { name: 'What Amount holds' });
    await editor.getByLabel('Holds', { exact: true }).selectOption('integer');
    await editor.getByRole('button', { name: 'Change', exact: true }).click();
    await editor.waitFor({ state: 'detached' });
    await openVisits();
    await withdrawn().waitFor({ timeout: 15_000 });
    assert.equal(await page.getByRole('button', { name: 'Undo', exact: true }).count(), 0, 'no Undo after a type change in the designer');
    assert.equal((await stored()).length, names.length - 4);
    assert.deepEqual(errors, []);
    await page.close();
  },
);
