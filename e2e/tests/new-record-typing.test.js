// Ctrl+N and typing at once, as an office worker does, over a table of a million records: not one key is
// lost, in the grid and in the form view, and the new records are saved with every letter typed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, openAppPage, startBrowser } from '../lib/browser.js';
import { engineCall } from '../lib/customers.js';
import { largeTable } from '../lib/large-table.js';
import { createDatabaseOk, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const records = Number(process.env.VELK_E2E_LARGE_ROWS ?? 1_000_000);
const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
let path = '';
/** @type {{ ident: string, fields: string[] }} */ let customers;

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-new-typing-'));
  path = join(folder, 'Big.vlk');
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path, displayName: 'Big' });
  customers = await largeTable(bridge, path, {
    display_name: 'Customers',
    fields: [
      { display_name: 'Name', field_type: { kind: 'text' } },
      { display_name: 'Town', field_type: { kind: 'text' } },
      { display_name: 'Visits', field_type: { kind: 'integer' } },
    ],
    first: { 0: { type: 'text', value: 'Customer 0' }, 2: { type: 'integer', value: 0 } },
    copies: { 0: `'Customer ' || n`, 2: 'n % 97' },
    count: records,
  });
  browser = await startBrowser();
  await servePageFolder(browser.context, bridge.origin);
});

after(() =>
  closeAll(
    browser,
    () => bridge?.stop(),
    () => folder && rm(folder, { recursive: true, force: true }),
  ),
);

/** The records added after the table was filled, as [name, town, visits], read until one is named `name`. */
async function addedOnceThere(name) {
  const q = (s) => `"${s.replaceAll('"', '""')}"`;
  const sql = `SELECT json_array(${customers.fields.map(q).join(', ')}) FROM ${q(customers.ident)} WHERE "_id" > ${records} ORDER BY "_id"`;
  const read = () =>
    execFileSync('sqlite3', [path, sql], { encoding: 'utf8' })
      .split('\n')
      .filter((line) => line !== '')
      .map((line) => JSON.parse(line));
  let seen = read();
  for (let tries = 0; tries < 100 && !seen.some((r) => r[0] === name); tries++) {
    await new Promise((resolve) => setTimeout(resolve, 200));
    seen = read();
  }
  return seen;
}

/** Record `n` of those the table was filled with, as [name, town, visits]. */
function filled(n) {
  const q = (s) => `"${s.replaceAll('"', '""')}"`;
  const sql = `SELECT json_array(${customers.fields.map(q).join(', ')}) FROM ${q(customers.ident)} WHERE "_id" = ${n + 1}`;
  return JSON.parse(execFileSync('sqlite3', [path, sql], { encoding: 'utf8' }));
}

async function customersGrid() {
  const errors = [];
  const page = await openAppPage(browser, bridge, { width: 1100, height: 700, errors });
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Customers', exact: true }).click();
  await page.getByRole('button', { name: 'Name: Customer 0' }).waitFor({ timeout: 120_000 });
  return { page, errors };
}

test('letters typed straight after Ctrl+N in the grid all land in the new record and are saved', { skip: missing ?? false, timeout: 600_000 }, async () => {
  const { page, errors } = await customersGrid();
  // The person was typing in a record's cell when they asked for a new one: that cell keeps what it had.
  await page.getByRole('button', { name: 'Name: Customer 1', exact: true }).click();
  await page.keyboard.type('Customer 1 Ltd');
  await page.keyboard.press('Control+n');
  await page.keyboard.type('Dana Holm');
  await page.keyboard.press('Tab');
  await page.keyboard.type('Bergen');
  await page.keyboard.press('Tab');
  await page.keyboard.type('7');
  await page.keyboard.press('Enter');
  const draft = page.getByRole('row').filter({ has: page.getByRole('button', { name: 'Discard this new record' }) });
  await draft.getByRole('button', { name: 'Visits: 7' }).waitFor({ timeout: 60_000 });
  await page.screenshot({ path: join(shots, 'new-record-typing-grid.png') });
  await page.keyboard.press('Control+s');
  await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 60_000 });
  assert.deepEqual(await addedOnceThere('Dana Holm'), [['Dana Holm', 'Bergen', 7]]);
  assert.deepEqual(filled(1), ['Customer 1 Ltd', null, 1]);
  await page.close();
  assert.deepEqual(errors, []);
});

test(
  'letters typed straight after Ctrl+N in the form view all land in the new record and are saved',
  { skip: missing ?? false, timeout: 600_000 },
  async () => {
    const { page, errors } = await customersGrid();
    await page.locator('[data-shown-as]').selectOption('form');
    await page.locator('[data-form-view]').waitFor();
    await page.keyboard.press('Control+n');
    await page.keyboard.type('Eli Berg');
    await page.keyboard.press('Tab');
    await page.keyboard.type('Oslo');
    await page.keyboard.press('Tab');
    await page.keyboard.type('12');
    await page.keyboard.press('Control+s');
    await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 60_000 });
    // The form stays on the record just saved, on the last page of a million records.
    await page.locator('[data-form-view]').getByRole('button', { name: 'Name: Eli Berg' }).waitFor({ timeout: 120_000 });
    await page.screenshot({ path: join(shots, 'new-record-typing-form.png') });
    assert.deepEqual((await addedOnceThere('Eli Berg')).at(-1), ['Eli Berg', 'Oslo', 12]);
    await page.close();
    assert.deepEqual(errors, []);
  },
);
