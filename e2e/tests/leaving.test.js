// Leaving a table that holds an unsaved change: whether the move comes from the side panel or from the
// databases screen, the question is on screen, and each of its answers does what it says.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { createDatabaseOk, startLoopbackBridge } from '../lib/loopback.js';
import { engineCall, makeTable } from '../lib/customers.js';
import { servesPage } from '../lib/server.js';
import { servePageFolder } from '../lib/page-folder.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
let shop = '';
let other = '';
/** @type {{ ident: string, fields: string[] }} */ let customers;

const engine = (command, args) => engineCall(bridge, command, args);

async function table(display_name, fields, rows = []) {
  const made = await makeTable(bridge, display_name, fields, rows);
  return { ident: made.ident, fields: made.idents };
}

async function names() {
  const page = await engine('query_rows', { table: customers.ident, sort: [], offset: 0, limit: 50, find: null });
  const at = page.data.columns.indexOf(customers.fields[0]);
  return page.data.rows.map((row) => row.values[at].value).sort();
}

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-leaving-'));
  other = join(folder, 'Other.vlk');
  shop = join(folder, 'Shop.vlk');
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: other, displayName: 'Other' });
  await createDatabaseOk(bridge, { path: shop, displayName: 'Shop' });
  customers = await table('Customers', ['Name'], ['Ann', 'Bo']);
  await table('Orders', ['Item']);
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

const sidePanel = (page) => page.getByRole('navigation', { name: 'Side panel' });
const question = (page) => page.getByRole('dialog', { name: 'You have 1 unsaved change' });

/** Opens Customers and changes Ann's name without saving it. */
async function typeIntoCustomers(page, name) {
  await sidePanel(page).getByRole('button', { name: 'Customers', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
  await page
    .getByRole('button', { name: /^Name: (Ann|Anna)$/ })
    .first()
    .click();
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: 'Save changes' }).waitFor();
}

/** Waits until an opened database has taken the window off the databases screen to its first screen. */
const landed = (page) => page.getByLabel('Or type a path').waitFor({ state: 'detached' });

/** Opens a database by typing its path on the databases screen. */
async function openByPath(page, path) {
  const box = page.getByLabel('Or type a path');
  await box.fill(path);
  await box.press('Enter');
}

test('moving to another table from the side panel asks; staying keeps the change, saving keeps it for good', { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1000, height: 650 });
  await page.goto(bridge.url);
  await typeIntoCustomers(page, 'Anna');

  await sidePanel(page).getByRole('button', { name: 'Orders', exact: true }).click();
  await question(page).waitFor();
  await page.screenshot({ path: join(shots, 'leaving-side-panel.png') });
  await question(page).getByRole('button', { name: 'Stay here' }).click();
  await question(page).waitFor({ state: 'detached' });
  await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
  await page.getByRole('button', { name: 'Name: Anna' }).waitFor();
  assert.deepEqual(await names(), ['Ann', 'Bo']);

  await sidePanel(page).getByRole('button', { name: 'Orders', exact: true }).click();
  await question(page).getByRole('button', { name: 'Save and go' }).click();
  await page.getByRole('heading', { level: 1, name: 'Orders' }).waitFor();
  assert.deepEqual(await names(), ['Anna', 'Bo']);
  await page.close();
});

test('opening another database from the databases screen asks, though the grid is no longer on screen', { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1000, height: 650 });
  await page.goto(bridge.url);
  await typeIntoCustomers(page, 'Annie');

  await sidePanel(page).getByRole('button', { name: /^Shop/ }).click();
  await page.getByRole('heading', { name: 'Databases' }).first().waitFor();
  await openByPath(page, other);
  await question(page).waitFor();
  await page.screenshot({ path: join(shots, 'leaving-databases.png') });
  await question(page).getByRole('button', { name: 'Stay here' }).click();
  await question(page).waitFor({ state: 'detached' });
  // Staying keeps Shop open with the change still held.
  await sidePanel(page).getByRole('button', { name: /^Shop/ }).waitFor();
  await sidePanel(page).getByRole('button', { name: 'Customers', exact: true }).click();
  await page.getByRole('button', { name: 'Name: Annie' }).waitFor();

  await sidePanel(page).getByRole('button', { name: /^Shop/ }).click();
  await openByPath(page, other);
  await question(page).getByRole('button', { name: 'Go without saving' }).click();
  await sidePanel(page)
    .getByRole('button', { name: /^Other/ })
    .waitFor();
  await landed(page);

  // Back in Shop, the change that was let go is not there.
  await sidePanel(page)
    .getByRole('button', { name: /^Other/ })
    .click();
  await openByPath(page, shop);
  await sidePanel(page).getByRole('button', { name: /^Shop/ }).waitFor();
  await landed(page);
  assert.deepEqual(await names(), ['Anna', 'Bo']);
  await page.close();
});
