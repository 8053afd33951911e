// Following related records through the real loopback bridge: a join made in the schema designer between
// Customers and Orders, an order typed into the customer's related panel in the form view and found in
// the Orders grid, and the join deleted only together with the worked-out field that still counts across it.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, openAppPage, startBrowser } from '../lib/browser.js';
import { engineCall, makeTable } from '../lib/customers.js';
import { createDatabaseOk, startLoopbackBridge } from '../lib/loopback.js';
import { servesPage } from '../lib/server.js';
import { typeInto } from '../lib/cells.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
let customers = '';
let orders = '';

const engine = (command, args) => engineCall(bridge, command, args);

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-related-'));
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, 'Shop.vlk'), displayName: 'Shop' });
  customers = (await makeTable(bridge, 'Customers', ['Name'])).ident;
  orders = (await makeTable(bridge, 'Orders', [['Customer no.', 'integer'], 'What'])).ident;
  browser = await startBrowser();
});

after(() =>
  closeAll(
    browser,
    () => bridge?.stop(),
    () => folder && rm(folder, { recursive: true, force: true }),
  ),
);

/**
 * A page of the served program at the smallest window, in the colour scheme given.
 * @param {string[]} errors
 * @param {'light' | 'dark'} [colorScheme]
 */
const openPage = (errors, colorScheme = 'light') => openAppPage(browser, bridge, { width: 720, height: 600, errors, colorScheme });

async function openDesigner(page, table) {
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Schema', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Schema' }).waitFor();
  await page.locator('[data-test="designer-tables"]').getByRole('button', { name: table, exact: true }).click();
  await page.locator('[data-test="designer-table"]', { hasText: table }).waitFor();
}

async function openTable(page, table) {
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: table, exact: true }).click();
  await page.getByRole('heading', { level: 1, name: table }).waitFor();
}

const idle = (page) => page.waitForFunction(() => !document.querySelector('[aria-busy="true"]'));
const fitsWidth = (page) => page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);

test('a join made in the designer is followed from a customer to its orders', { skip: missing ?? false }, async () => {
  const errors = [];
  const page = await openPage(errors);
  await openDesigner(page, 'Customers');
  const card = page.locator('[data-test="designer-joins"]');
  await card.getByText('This table is not joined to any table yet.').waitFor();
  await card.getByRole('button', { name: 'Add a join' }).click();
  const form = card.locator('[data-test="join-form"]');
  await form.getByLabel('Name of the join').fill('Orders');
  await form.locator('[data-test="join-other"]').selectOption({ label: 'Orders' });
  await form.getByLabel('Field here, pair 1').selectOption({ label: 'Record number' });
  const there = form.getByLabel('Field of Orders, pair 1');
  await there.locator('option', { hasText: 'Customer no.' }).waitFor({ state: 'attached' });
  await there.selectOption({ label: 'Customer no.' });
  await form.getByRole('button', { name: 'Add a pair' }).click();
  assert.equal(await form.locator('[data-test="join-pair"]').count(), 2);
  assert.equal(await fitsWidth(page), true);
  await card.scrollIntoViewIfNeeded();
  await page.screenshot({ path: join(shots, 'schema-join-new.png') });
  // The second pair stays empty and is left out.
  await form.locator('[data-test="join-save"]').click();
  await form.waitFor({ state: 'detached' });
  const line = card.locator('[data-test="join-line"]', { hasText: 'Orders' });
  await line.getByText('Record number ↔ Customer no.').waitFor();
  await line.getByText('Each record here can meet many Orders records.').waitFor();
  assert.equal(await card.locator('[data-test="joins-failure"]').count(), 0);
  const listed = await engine('list_relationships', undefined);
  assert.deepEqual(
    listed.data.map((r) => [r.name, r.from, r.to]),
    [['Orders', { table: customers, fields: ['_id'] }, { table: orders, fields: [listed.data[0].to.fields[0]] }]],
  );

  // A second join with the same pair is refused by the engine, and the refusal is shown.
  await card.getByRole('button', { name: 'Add a join' }).click();
  await form.getByLabel('Name of the join').fill('Again');
  await form.getByLabel('Field here, pair 1').selectOption({ label: 'Record number' });
  await there.locator('option', { hasText: 'Customer no.' }).waitFor({ state: 'attached' });
  await there.selectOption({ label: 'Customer no.' });
  await form.locator('[data-test="join-save"]').click();
  await card.locator('[data-test="joins-failure"]').waitFor();
  await card.scrollIntoViewIfNeeded();
  await page.screenshot({ path: join(shots, 'schema-join-refused.png') });
  await form.getByRole('button', { name: 'Cancel' }).click();
  assert.equal((await engine('list_relationships', undefined)).data.length, 1);

  // A customer, then an order typed into the customer's related panel one record at a time.
  await openTable(page, 'Customers');
  await page.getByRole('button', { name: 'New record' }).first().click();
  await page.locator('[role="row"]', { hasText: 'New' }).last().locator('input[aria-label="Name"]').waitFor();
  await typeInto(page.locator('[role="row"]', { hasText: 'New' }).last(), 'Name', 'Ada');
  await page.keyboard.press('Control+s');
  await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
  await page.locator('[data-shown-as]').selectOption('form');
  const panel = page.locator('[data-related-panel]');
  await panel.getByRole('heading', { name: 'Orders' }).waitFor();
  await panel.getByText('0 records', { exact: true }).waitFor();

  const newRow = panel.getByRole('row', { name: 'New record in Orders: type into it to add one' });
  await typeInto(newRow, 'What', 'Tea');
  // A row is saved as the focus leaves the panel.
  await page.getByRole('heading', { level: 1, name: 'Customers' }).click();
  await panel.getByText('1 record', { exact: true }).waitFor();
  await panel.getByRole('button', { name: 'What: Tea' }).waitFor();
  assert.equal(await fitsWidth(page), true);
  await page.screenshot({ path: join(shots, 'related-panel.png'), fullPage: true });

  // The window keeps showing one record at a time: the order's own panel reaches back to its customer.
  await openTable(page, 'Orders');
  await page.locator('[data-related-panel]').getByRole('heading', { name: 'Customers' }).waitFor();
  await page.locator('[data-related-panel]').getByRole('button', { name: 'Name: Ada' }).waitFor();
  await page.locator('[data-shown-as]').selectOption('');
  const order = page.locator('[data-grid-sheet] [role="row"]', { has: page.getByRole('button', { name: 'What: Tea' }) });
  await order.getByRole('button', { name: /^Customer no\.: 1$/ }).waitFor();
  await page.getByText('1 record', { exact: true }).waitFor();
  assert.deepEqual(errors, []);
  await page.close();
});

test('a join still used by a worked-out field is deleted only together with that use', { skip: missing ?? false }, async () => {
  const errors = [];
  const count = {
    display_name: 'Order count',
    field_type: { kind: 'integer' },
    required: false,
    unique: false,
    formula: 'COUNTOF(Orders)',
    default_value: null,
  };
  const added = await engine('add_field', { table: customers, field: count });
  assert.equal(added.response, 'table', JSON.stringify(added));

  for (const scheme of /** @type {const} */ (['light', 'dark'])) {
    const page = await openPage(errors, scheme);
    await openDesigner(page, 'Customers');
    const card = page.locator('[data-test="designer-joins"]');
    await card.getByRole('button', { name: 'Delete the join Orders' }).click();
    const dialog = page.getByRole('dialog', { name: 'Delete the join Orders?' });
    await dialog.waitFor();
    await dialog.locator('[data-test="join-uses"] li', { hasText: 'Order count' }).waitFor();
    assert.equal(await fitsWidth(page), true);
    await page.screenshot({ path: join(shots, `schema-join-in-use-${scheme}.png`) });
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
    await card.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, `schema-joins-${scheme}.png`) });
    assert.equal((await engine('list_relationships', undefined)).data.length, 1);
    await page.close();
  }

  const page = await openPage(errors);
  await openDesigner(page, 'Customers');
  const card = page.locator('[data-test="designer-joins"]');
  await card.getByRole('button', { name: 'Delete the join Orders' }).click();
  const dialog = page.getByRole('dialog', { name: 'Delete the join Orders?' });
  await dialog.getByRole('button', { name: 'Delete the join and its uses' }).click();
  await card.getByText('This table is not joined to any table yet.').waitFor();
  await idle(page);
  assert.deepEqual((await engine('list_relationships', undefined)).data, []);
  const left = await engine('describe_table', { table: customers });
  assert.deepEqual(
    left.data.fields.map((f) => f.display_name),
    ['Name'],
  );
  await page.locator('[data-test="designer-fields"] tbody tr', { hasText: 'Order count' }).waitFor({ state: 'detached' });
  assert.deepEqual(errors, []);
  await page.close();
});
