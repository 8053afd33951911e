// Finds and worksheets through the real loopback bridge: a find of two requests and an omit
// request typed on the Find screen shows exactly its records, Find again brings it back, it is
// saved and renamed, and a form's button that runs it follows the rename; on the Find screen it is
// renamed again and deleted; Orders summarised by
// town, saved, reopened from the side panel and deleted.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, openAppPage, startBrowser } from '../lib/browser.js';
import { createDatabaseOk, startLoopbackBridge } from '../lib/loopback.js';
import { engineCall, makeTable } from '../lib/customers.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
let customers = null;
let orders = null;

const engine = (command, args) => engineCall(bridge, command, args);
const text = (value) => ({ type: 'text', value });

before(async () => {
  if (missing) return;
  folder = await mkdtemp(join(tmpdir(), 'velk-finds-'));
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, {
    path: join(folder, 'Shop.vlk'),
    displayName: 'Shop',
  });
  const people = [
    ['Acme North', 'Leeds', true],
    ['Acme South', 'York', true],
    ['Bolt', 'Leeds', true],
    ['Crane', 'Leeds', false],
    ['Dent', 'York', true],
    ['Acme Old', 'Hull', false],
  ];
  customers = (await makeTable(bridge, 'Customers', ['Name', 'Town', ['Active', 'boolean']], people)).table;
  orders = (
    await engine('create_table', {
      display_name: 'Orders',
      fields: [
        { display_name: 'Town', field_type: { kind: 'text' } },
        { display_name: 'Amount', field_type: { kind: 'decimal', scale: 2 } },
      ],
    })
  ).data;
  const [where, amount] = orders.fields.map((f) => f.ident);
  const order = (t, a) => ({
    edit: 'insert',
    values: { [where]: text(t), [amount]: { type: 'decimal', value: a } },
  });
  // Two orders from Leeds, one from York, and enough single towns that the worksheet is cut.
  const edits = [order('Leeds', '1234.50'), order('Leeds', '5.25'), order('York', '3.00')];
  for (let i = 0; i < 1000; i += 1) edits.push(order(`Place ${i}`, '0.01'));
  assert.equal((await engine('commit_edit', { table: orders.ident, edits })).response, 'committed');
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

const openPage = (errors) => openAppPage(browser, bridge, { width: 1100, height: 800, errors });

async function openTable(page, table) {
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: table, exact: true }).click();
  await page.getByRole('heading', { level: 1, name: table }).waitFor();
}

/** Sets one box of the find: the request (from 0), the box in it, its field, test and text. */
async function box(page, request, index, field, testName, typed) {
  const row = page.locator(`[data-find-request="${request}"] [data-find-criterion]`).nth(index);
  await row.locator('select').first().selectOption({ label: field });
  await row.locator('[data-find-test]').selectOption(testName);
  if (typed !== null) await row.locator('[data-find-value]').fill(typed);
}

const shownNames = (page) =>
  page.evaluate(() => [...document.querySelectorAll('[data-grid-sheet] [role="row"] button[aria-label^="Name:"]')].map((el) => el.textContent.trim()));

test('from the keyboard alone: Ctrl+F, the words, Enter, and a second request the same way', { skip: missing ?? false }, async () => {
  const errors = [];
  const page = await openPage(errors);
  await openTable(page, 'Customers');
  await page.keyboard.press('Control+f');
  await page.getByRole('heading', { level: 1, name: 'Find records in Customers' }).waitFor();
  // The first box holds the focus, so what is typed is the find.
  await page.waitForFunction(() => document.activeElement?.matches('[data-find-request="0"] [data-find-value]'));
  await page.keyboard.type('Acme');
  await page.keyboard.press('Enter');
  await page.locator('[data-grid-sheet]').waitFor();
  await page.waitForFunction(() => document.querySelectorAll('[data-grid-sheet] [role="row"] button[aria-label^="Name:"]').length === 3);
  assert.deepEqual((await shownNames(page)).sort(), ['Acme North', 'Acme Old', 'Acme South']);
  // The Find screen has gone with the focus in it: the first found record takes it, so the arrows work at once.
  await page.waitForFunction(
    () => document.activeElement?.closest('[data-grid-sheet] [role="gridcell"]') && document.activeElement.getAttribute('aria-label')?.startsWith('Name:'),
  );
  const firstFound = await page.evaluate(() => document.activeElement?.textContent?.trim());
  await page.keyboard.press('ArrowDown');
  assert.notEqual(await page.evaluate(() => document.activeElement?.textContent?.trim()), firstFound);
  // Ctrl+P from the grid leaves the focus on the preview's heading rather than nowhere.
  await page.keyboard.press('Control+p');
  await page.waitForFunction(() => document.activeElement?.tagName === 'H1' && document.activeElement.textContent?.includes('as it would print'));
  await page.getByRole('group', { name: 'How you are looking at this' }).getByRole('button', { name: 'Browse', exact: true }).click();
  await page.locator('[data-grid-sheet]').waitFor();

  await page.keyboard.press('Control+f');
  await page.waitForFunction(() => document.activeElement?.matches('[data-find-request="0"] [data-find-value]'));
  await page.locator('[data-find-add-request]').focus();
  await page.keyboard.press('Enter');
  // A new request's box takes the focus: its field is the first, Name, so the words find by name.
  await page.waitForFunction(() => document.activeElement?.matches('[data-find-request="1"] [data-find-criterion] select'));
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.type('Bolt');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelectorAll('[data-grid-sheet] [role="row"] button[aria-label^="Name:"]').length === 4);
  assert.deepEqual((await shownNames(page)).sort(), ['Acme North', 'Acme Old', 'Acme South', 'Bolt']);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a find of two requests and an omit request shows exactly its records, comes back and is kept', { skip: missing ?? false }, async () => {
  const errors = [];
  const page = await openPage(errors);
  await openTable(page, 'Customers');
  await page.getByRole('group', { name: 'How you are looking at this' }).getByRole('button', { name: 'Find', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Find records in Customers' }).waitFor();
  await box(page, 0, 0, 'Name', 'contains', 'Acme');
  await page.locator('[data-find-add-request]').click();
  await box(page, 1, 0, 'Town', 'is', 'Leeds');
  await page.locator('[data-find-add-request]').click();
  await box(page, 2, 0, 'Active', 'is', 'no');
  await page.locator('[data-find-request="2"] [data-find-omit]').check();
  assert.equal(await page.locator('[data-find-screen]').getAttribute('data-find-typed'), 'true');
  await page.locator('[data-find-run]').click();
  await page.locator('[data-grid-sheet]').waitFor();
  await page.waitForFunction(() => document.querySelectorAll('[data-grid-sheet] [role="row"] button[aria-label^="Name:"]').length === 3);
  assert.deepEqual((await shownNames(page)).sort(), ['Acme North', 'Acme South', 'Bolt']);

  await page.getByRole('button', { name: 'Find again', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Find records in Customers' }).waitFor();
  assert.equal(await page.locator('[data-find-request="0"] [data-find-value]').inputValue(), 'Acme');
  assert.equal(await page.locator('[data-find-request="2"] [data-find-omit]').isChecked(), true);

  await page.locator('[data-find-name]').fill('  North ');
  await page.locator('[data-find-save]').click();
  await page.getByRole('status').filter({ hasText: 'Saved as North.' }).waitFor();
  const listed = await engine('list_finds', { table: customers.ident });
  assert.deepEqual(
    listed.data.map((f) => f.name),
    ['North'],
  );
  assert.equal(listed.data[0].find.requests.length, 3);
  // A form whose button runs the find.
  const button = {
    item: 'button',
    label: 'Northern ones',
    at: { x: 2, y: 2, w: 12, h: 2 },
    steps: [{ step: 'run_find', name: 'North' }],
  };
  const card = {
    name: 'Card',
    items: [button],
    when_opened: null,
    when_new: null,
  };
  const saved = await engine('save_form', {
    table: customers.ident,
    form: card,
    rename_from: null,
  });
  assert.equal(saved.response, 'form', JSON.stringify(saved));
  assert.deepEqual((await engine('find_usage', { table: customers.ident, name: 'North' })).data.forms, ['Card']);
  // A rename keeps the definition under the new name, and the button follows it.
  const renamed = await engine('save_find', {
    table: customers.ident,
    name: 'Northern',
    find: listed.data[0].find,
    rename_from: 'North',
  });
  assert.equal(renamed.response, 'done', JSON.stringify(renamed));
  assert.deepEqual(
    (await engine('list_finds', { table: customers.ident })).data.map((f) => f.name),
    ['Northern'],
  );
  const [{ form: stored }] = (await engine('list_forms', { table: customers.ident })).data;
  assert.deepEqual(stored.items[0].steps, [{ step: 'run_find', name: 'Northern' }]);
  assert.deepEqual((await engine('find_usage', { table: customers.ident, name: 'Northern' })).data.forms, ['Card']);
  assert.deepEqual((await engine('find_usage', { table: customers.ident, name: 'North' })).data.forms, []);
  assert.deepEqual(errors, []);
  await page.close();
});

test('on the Find screen a saved find is renamed from the keyboard, and deleted after it says which form uses it', { skip: missing ?? false }, async () => {
  const errors = [];
  const page = await openPage(errors);
  await openTable(page, 'Customers');
  await page.getByRole('group', { name: 'How you are looking at this' }).getByRole('button', { name: 'Find', exact: true }).click();
  const saved = page.locator('[data-saved-finds]');
  const row = saved.locator('[data-saved-find="Northern"]');
  await row.locator('[data-saved-find-rename]').click();
  const nameBox = saved.getByRole('textbox', {
    name: 'New name for “Northern”',
  });
  await nameBox.press('Control+a');
  await page.keyboard.type('Up north');
  await page.keyboard.press('Enter');
  await saved.getByRole('status').filter({ hasText: '“Northern” is now called “Up north”.' }).waitFor();
  assert.deepEqual(
    (await engine('list_finds', { table: customers.ident })).data.map((f) => f.name),
    ['Up north'],
  );
  const [{ form: stored }] = (await engine('list_forms', { table: customers.ident })).data;
  assert.deepEqual(stored.items[0].steps, [{ step: 'run_find', name: 'Up north' }]);
  const panel = page.getByRole('navigation', { name: 'Side panel' });
  await panel.getByRole('button', { name: 'Up north', exact: true }).waitFor();

  await saved.locator('[data-saved-find="Up north"] [data-saved-find-delete]').click();
  const dialog = page.getByRole('dialog', { name: 'Delete “Up north”?' });
  await dialog.getByText('Forms whose buttons run it: “Card”').waitFor();
  // Cancel first: nothing goes.
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  assert.equal((await engine('list_finds', { table: customers.ident })).data.length, 1);
  await saved.locator('[data-saved-find="Up north"] [data-saved-find-delete]').click();
  await dialog.getByRole('button', { name: 'Delete it anyway' }).click();
  await saved.getByRole('status').filter({ hasText: '“Up north” was deleted.' }).waitFor();
  await saved.getByText('No finds are saved for this table yet.').waitFor();
  await panel.getByRole('button', { name: 'Up north', exact: true }).waitFor({ state: 'detached' });
  assert.deepEqual((await engine('list_finds', { table: customers.ident })).data, []);
  assert.deepEqual(errors, []);
  await page.close();
});

test('Orders summarised by town are saved, reopened from the side panel and deleted', { skip: missing ?? false }, async () => {
  const errors = [];
  const page = await openPage(errors);
  await openTable(page, 'Orders');
  await page.getByRole('group', { name: 'How you are looking at this' }).getByRole('button', { name: 'Summarise', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Summarise Orders' }).waitFor();
  await page.locator('[data-query-group]').selectOption({ label: 'Town' });
  await page.locator('[data-query-add-total]').click();
  await page.locator('[data-query-add-total]').click();
  const second = page.locator('[data-query-total]').nth(1);
  await second.locator('select').nth(1).selectOption({ label: 'Amount' });
  await second.locator('select').nth(0).selectOption('sum');
  await page.locator('[data-query-sort]').selectOption({ label: 'Amount' });
  await page.locator('[data-query-descending]').check();
  await page.locator('[data-query-run]').click();
  const firstRow = page.locator('[data-query-figures] tbody tr').first();
  await firstRow.waitFor();
  assert.deepEqual(await firstRow.locator('td').allTextContents(), ['Leeds', '2', '1,239.75']);
  await page.locator('[data-query-cut]').waitFor();

  await page.locator('[data-query-name]').fill('Sales by town');
  await page.locator('[data-query-save]').click();
  const panel = page.getByRole('navigation', { name: 'Side panel' });
  await panel.getByRole('button', { name: 'Sales by town', exact: true }).waitFor();
  await openTable(page, 'Orders');
  await panel.getByRole('button', { name: 'Sales by town', exact: true }).click();
  await page.locator('[data-query-figures] tbody tr').first().waitFor();
  assert.deepEqual(await page.locator('[data-query-figures] tbody tr').first().locator('td').allTextContents(), ['Leeds', '2', '1,239.75']);
  await page.locator('[data-query-delete]').click();
  await panel.getByRole('button', { name: 'Sales by town', exact: true }).waitFor({ state: 'detached' });
  assert.deepEqual((await engine('list_queries')).data, []);
  assert.deepEqual(errors, []);
  await page.close();
});
