// Typing into the grid and a related panel as a person does, with the keyboard: Tab moves into the next cell
// and opens it, letters typed on a cell that is only selected are kept, a related panel's new line is saved
// with every value typed into it, and Esc closes the top-most thing only.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { isDeepStrictEqual } from 'node:util';
import { closeAll, startBrowser } from '../lib/browser.js';
import { createDatabaseOk, startLoopbackBridge } from '../lib/loopback.js';
import { engineCall, makeTable } from '../lib/customers.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
/** @type {{ ident: string, fields: string[] }} */ let customers;
/** @type {{ ident: string, fields: string[] }} */ let orders;

const engine = (command, args) => engineCall(bridge, command, args);

async function table(display_name, fields, rows = []) {
  const made = await makeTable(bridge, display_name, fields, rows);
  return { ident: made.ident, fields: made.idents };
}

/** The records of a table as plain values, in the order of its fields, sorted. */
async function records(of) {
  const page = await engine('query_rows', { table: of.ident, sort: [], offset: 0, limit: 50, find: null });
  const at = of.fields.map((f) => page.data.columns.indexOf(f));
  return page.data.rows.map((row) => at.map((i) => row.values[i].value ?? null)).sort((a, b) => String(a).localeCompare(String(b)));
}

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-typing-'));
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, 'Shop.vlk'), displayName: 'Shop' });
  customers = await table(
    'Customers',
    [
      ['Name', 'text'],
      ['Town', 'text'],
    ],
    ['Ann', 'Bo', 'Cy'],
  );
  orders = await table('Orders', [
    ['Customer no.', 'integer'],
    ['Item', 'text'],
    ['Amount', 'integer'],
  ]);
  const relationship = { name: 'Orders', from: { table: customers.ident, fields: ['_id'] }, to: { table: orders.ident, fields: [orders.fields[0]] } };
  assert.equal((await engine('save_relationship', { relationship })).response, 'relationship');
  browser = await startBrowser();
});

after(() =>
  closeAll(
    browser,
    () => bridge?.stop(),
    () => folder && rm(folder, { recursive: true, force: true }),
  ),
);

async function customersPage() {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 900, height: 600 });
  await page.goto(bridge.url);
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Customers', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
  await page.getByRole('button', { name: 'Name: Ann' }).waitFor();
  return page;
}

/** Saves the grid's changes with Ctrl+S once it shows it holds some, and waits until they are kept. */
async function saveChanges(page) {
  const button = page.getByRole('button', { name: 'Save changes' });
  await button.waitFor();
  await page.keyboard.press('Control+s');
  await button.waitFor({ state: 'detached' });
}

/** The records as the engine keeps them, read again until they are as expected (a save may still be on its way). */
async function recordsBecome(of, expected) {
  let seen = await records(of);
  for (let tries = 0; tries < 100 && !isDeepStrictEqual(seen, expected); tries++) {
    await new Promise((resolve) => setTimeout(resolve, 200));
    seen = await records(of);
  }
  assert.deepEqual(seen, expected);
}

test('Tab opens the next cell, and what is typed on a cell that is only selected is kept', { skip: missing ?? false }, async () => {
  const page = await customersPage();
  await page.getByRole('button', { name: 'Name: Ann' }).click();
  await page.keyboard.type('Anna');
  await page.keyboard.press('Tab');
  await page.keyboard.type('Bergen');
  await page.screenshot({ path: join(shots, 'grid-tab-typing.png') });
  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: 'Town: Bergen' }).waitFor();

  // Esc leaves Bo's town selected without its editor; the letters typed on it start the new text.
  await page.getByRole('button', { name: 'Name: Bo' }).click();
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('[data-grid-sheet] input').count(), 0);
  await page.keyboard.type('Oslo');
  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: 'Town: Oslo' }).waitFor();

  await saveChanges(page);
  await recordsBecome(customers, [
    ['Anna', 'Bergen'],
    ['Bo', 'Oslo'],
    ['Cy', null],
  ]);
  await page.close();
});

test("a related panel's new line is saved with every value typed into it, and the next line takes the typing on", { skip: missing ?? false }, async () => {
  const page = await customersPage();
  await page.locator('[data-shown-as]').selectOption('form');
  const panel = page.locator('[data-related-panel]');
  await panel.getByText('0 records', { exact: true }).waitFor();
  const newRow = panel.getByRole('row', { name: 'New record in Orders: type into it to add one' });

  // Item, Tab, Enter: Tab opens the Amount, Enter closes it again, and nothing is saved or lost.
  await newRow.getByRole('button', { name: /^Item:/ }).click();
  await page.keyboard.type('Tea');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await page.keyboard.type('12');
  await page.keyboard.press('Enter');
  await newRow.getByRole('button', { name: 'Amount: 12' }).waitFor();
  assert.deepEqual(await records(orders), []);
  // Tab off the end of the line sends it on; the blank new line takes the next record.
  await page.keyboard.press('Tab');
  await panel.getByText('1 record', { exact: true }).waitFor();
  await page.keyboard.type('Cake');
  await page.keyboard.press('Tab');
  await page.keyboard.type('3');
  await page.screenshot({ path: join(shots, 'panel-new-line-typing.png') });
  await page.keyboard.press('Tab');
  await panel.getByText('2 records', { exact: true }).waitFor();
  // A line is saved too when the focus leaves the panel, its box still open.
  await page.keyboard.type('Jam');
  await page.getByRole('heading', { level: 1, name: 'Customers' }).click();
  await panel.getByText('3 records', { exact: true }).waitFor();
  await recordsBecome(orders, [
    [1, 'Cake', 3],
    [1, 'Jam', null],
    [1, 'Tea', 12],
  ]);
  await page.close();
});

test('Esc closes the top-most thing only, and the offer to put a deleted record back stays', { skip: missing ?? false }, async () => {
  const page = await customersPage();
  await page.locator('[data-grid-sheet] [role="row"]', { hasText: 'Cy' }).getByRole('button', { name: 'Delete this record' }).click();
  await saveChanges(page);
  const offer = page.getByRole('status').filter({ hasText: '1 record deleted.' });
  await offer.waitFor();

  await page.getByRole('button', { name: /^More/ }).click();
  await page.locator('#grid-more-menu').waitFor();
  await page.keyboard.press('Escape');
  await page.locator('#grid-more-menu').waitFor({ state: 'detached' });
  assert.equal(await offer.count(), 1);
  await page.getByRole('button', { name: 'Name: Anna' }).click();
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('[data-grid-sheet] input').count(), 0);
  assert.equal(await offer.count(), 1);

  await offer.getByRole('button', { name: 'Undo' }).click();
  await page.getByRole('button', { name: 'Name: Cy' }).waitFor();
  await recordsBecome(customers, [
    ['Anna', 'Bergen'],
    ['Bo', 'Oslo'],
    ['Cy', null],
  ]);
  await page.close();
});
