// A folder of Approach files through the loopback bridge: its two dBASE tables come in together,
// with what was left out and why, and the join Approach had between them is offered and made.
import assert from 'node:assert/strict';
import { cpSync, mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { engineCall } from '../lib/customers.js';
import { createDatabaseOk, queueDialogAnswers as queueFor, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
// Written by fixtures/make_approach.py with python3-dbf.
const approach = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'approach');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';

const engine = (command, args) => engineCall(bridge, command, args);

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-import-folder-'));
  cpSync(approach, join(folder, 'Shop'), { recursive: true });
  mkdirSync(join(folder, 'Shop', 'Archive'));
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, 'Shop.vlk'), displayName: 'Shop' });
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

test('a folder of Approach files becomes two joined tables', { skip: missing ?? false }, async () => {
  const errors = [];
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1100, height: 1000 });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(bridge.url);
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Import', exact: true }).click();
  const wizard = page.locator('[data-test="import-wizard"]');
  await wizard.getByRole('heading', { level: 1, name: 'Import records' }).waitFor();

  assert.equal(await queueFor(bridge, [join(folder, 'Shop')]), 200);
  await wizard.locator('[data-test="import-choose-folder"]').click();
  const step = wizard.locator('[data-test="import-folder"]');
  await step.getByText('2 tables to import').waitFor();
  const rows = step.locator('[data-test="import-folder-row"]');
  await rows.nth(1).getByText('3 records · 3 fields').waitFor();
  assert.deepEqual(
    await step.locator('[data-test="import-folder-name"]').evaluateAll((inputs) => inputs.map((i) => /** @type {HTMLInputElement} */ (i).value)),
    ['CUSTOMER', 'ORDERS'],
  );
  await rows.nth(1).getByText('long text from ORDERS.DBT').waitFor();
  const left = step.locator('[data-test="import-folder-left-out"]');
  await left.getByText('SHOP.APR is an Approach file of forms, reports and macros.', { exact: false }).waitFor();
  await left.getByText('CUSTOMER.ADX is an index file.', { exact: false }).waitFor();
  await left.getByText('OLD.DBT holds long text for a table that isn’t in this folder.').waitFor();
  await left.getByText('1 folder inside it was not looked in: Archive.').waitFor();

  await step.locator('[data-test="import-folder-name"]').nth(0).fill('Customers');
  await page.waitForFunction(() => !document.querySelector('[data-test="import-folder-run"]')?.hasAttribute('disabled'));
  await page.screenshot({ path: join(shots, 'import-folder.png'), fullPage: true });
  await step.locator('[data-test="import-folder-run"]').click();

  const done = wizard.locator('[data-test="import-folder-done"]');
  await done.getByRole('heading', { name: '2 of 2 tables imported.' }).waitFor();
  const joins = done.locator('[data-test="import-joins"]');
  await joins.locator('[data-test="import-join-offer"]').first().waitFor();
  await page.screenshot({ path: join(shots, 'import-folder-done.png'), fullPage: true });
  await joins.getByText('ORDERS, on CUSTNO').waitFor();
  await joins.getByText('CUSTNO in Customers will be kept unique, so each record in Customers can have many in ORDERS.').waitFor();
  await joins.locator('[data-test="import-join"]').click();
  await joins.locator('[data-test="import-joined"]', { hasText: 'Joined: ORDERS.' }).waitFor();

  const tables = (await engine('list_tables', undefined)).data;
  assert.deepEqual(tables.map((t) => t.display_name).sort(), ['Customers', 'ORDERS']);
  const customers = (await engine('describe_table', { table: tables.find((t) => t.display_name === 'Customers').ident })).data;
  assert.equal(customers.fields.find((f) => f.display_name === 'CUSTNO').unique, true);
  const related = (await engine('list_relationships', undefined)).data;
  assert.deepEqual(
    related.map((r) => [r.name, r.from.table, r.to.table]),
    [['ORDERS', customers.ident, tables.find((t) => t.display_name === 'ORDERS').ident]],
  );
  assert.deepEqual(errors, []);
  await page.close();
});
