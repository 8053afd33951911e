// A record deleted at one desk while another desk shows it one at a time: the form stays at the place of the record
// that went, names it, and takes no keys into the record that moved up into its place; moving on shows that record,
// which then takes typing as any does. A record deleted elsewhere in the table leaves the form on its own record.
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
const three = hostAndTwoDesks('velk-form-deleted-', missing);
const engine = engineCall;
const names = ['Ada Lund', 'Ben Berg', 'Cleo Dahl', 'Dan Ek', 'Eva Fors'];

/** Opens the page on the table of customers, once its first record shows. */
async function openCustomers(page, url) {
  await page.goto(url);
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Customers', exact: true }).click();
  await page
    .getByRole('button', { name: `Name: ${names[0]}`, exact: true })
    .first()
    .waitFor();
}

test('a record deleted at another desk while the form shows it keeps its place and takes no keys', { skip: missing ?? false, timeout: 240_000 }, async () => {
  await officeDatabase(three, [
    ['clara', 'Clara Clerk'],
    ['ben', 'Ben Booker'],
  ]);
  const made = await engine(three.office, 'create_table', {
    display_name: 'Customers',
    fields: [{ display_name: 'Name', field_type: { kind: 'text' } }],
  });
  const table = made.data.ident;
  const nameField = made.data.fields[0].ident;
  await engine(three.office, 'commit_edit', {
    table,
    edits: names.map((name) => ({ edit: 'insert', values: { [nameField]: { type: 'text', value: name } } })),
  });
  const stored = async () => {
    const read = await engine(three.office, 'query_rows', { table, sort: [], offset: 0, limit: 10, find: null });
    return read.data.rows.map((row) => row.values[read.data.columns.indexOf(nameField)].value);
  };
  const host = hostOnLoopback(await invokeOk(three.office, 'start_sharing', {}));
  const clara = await signedInPage(three.office, three.desks[0], host, 'clara');
  const ben = await signedInPage(three.office, three.desks[1], host, 'ben');
  const errors = [];
  clara.on('pageerror', (e) => errors.push(`Clara: ${e.message}`));
  ben.on('pageerror', (e) => errors.push(`Ben: ${e.message}`));
  await openCustomers(clara, three.desks[0].bridge.url);
  await openCustomers(ben, three.desks[1].bridge.url);

  // Clara, one record at a time, goes on to Cleo, the third.
  await clara.locator('[data-shown-as]').selectOption('form');
  const form = clara.locator('[data-form-view]');
  const position = form.locator('[data-form-position]');
  await position.filter({ hasText: 'Record 1 of 5' }).waitFor();
  for (let i = 0; i < 2; i++) await form.getByRole('button', { name: 'Next', exact: true }).click();
  await position.filter({ hasText: 'Record 3 of 5' }).waitFor();
  await form.getByRole('button', { name: 'Name: Cleo Dahl', exact: true }).waitFor();

  /** Ben deletes a record in his grid and saves. */
  const benDeletes = async (name) => {
    const row = ben.locator('[data-grid-sheet] [role="row"]').filter({ has: ben.locator(`[data-cell-face][aria-label="Name: ${name}"]`) });
    await row.getByRole('button', { name: 'Delete this record' }).click();
    await ben.getByRole('button', { name: 'Save changes', exact: true }).click();
    await ben.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
  };

  // Ben deletes Ada, above her: Clara's form stays on Cleo, now the second of four.
  await benDeletes('Ada Lund');
  await position.filter({ hasText: 'Record 2 of 4' }).waitFor({ timeout: 15_000 });
  await form.getByRole('button', { name: 'Name: Cleo Dahl', exact: true }).waitFor();
  assert.equal(await form.locator('[data-form-gone]').count(), 0, 'a record the form does not show holds no place');

  // Ben deletes Cleo herself: the form holds her place and says which record went, with no record's boxes in it.
  await benDeletes('Cleo Dahl');
  const gone = form.locator('[data-form-gone]');
  await gone.waitFor({ timeout: 15_000 });
  assert.equal(await gone.textContent(), '“Cleo Dahl” was deleted by somebody else just now. Go to the previous or next record to go on.');
  assert.equal(await position.textContent(), 'Record 2 of 4 — deleted');
  assert.equal(await form.locator('[data-form-field]').count(), 0, 'no box of Dan, who moved up into the place');
  await clara.screenshot({ path: join(shots, 'sharing-form-deleted.png') });

  // Clara goes on typing as she was: nothing lands anywhere, and nothing waits to be saved.
  await clara.keyboard.type('Dan is here');
  await clara.keyboard.press('Enter');
  assert.equal(await clara.getByRole('button', { name: 'Save changes', exact: true }).count(), 0);
  assert.deepEqual(await stored(), ['Ben Berg', 'Dan Ek', 'Eva Fors']);

  // Next shows Dan, who stands in the place now, and he takes typing as any record does.
  await form.getByRole('button', { name: 'Next', exact: true }).click();
  await position.filter({ hasText: 'Record 2 of 3' }).waitFor();
  assert.equal(await gone.count(), 0);
  await form.getByRole('button', { name: 'Name: Dan Ek', exact: true }).click();
  await clara.keyboard.press('End');
  await clara.keyboard.type(' Jr');
  await clara.keyboard.press('Enter');
  await clara.keyboard.press('Control+s');
  await clara.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
  assert.deepEqual(await stored(), ['Ben Berg', 'Dan Ek Jr', 'Eva Fors']);
  assert.deepEqual(errors, []);
  await clara.close();
  await ben.close();
});
