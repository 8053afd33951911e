// The import wizard through the loopback bridge: a semicolon file in windows-1252 into a new table,
// one column made text, the join offer taken, then more rows added to that table from a typed path.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { engineCall, makeTable } from '../lib/customers.js';
import { createDatabaseOk, queueDialogAnswers as queueFor, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';

const engine = (command, args) => engineCall(bridge, command, args);

/** @param {(string | null)[]} answers */
const queueDialogAnswers = (answers) => queueFor(bridge, answers);

/** Text in windows-1252: the code points below 256 as single bytes. */
const latin1 = (text) => Buffer.from(text, 'latin1');

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-import-'));
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, 'Shop.vlk'), displayName: 'Shop' });
  await makeTable(bridge, 'Customers', [
    { display_name: 'CustomerNo', field_type: { kind: 'text', max_len: null }, unique: true },
    { display_name: 'Name', field_type: { kind: 'text', max_len: null } },
  ]);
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

test('a windows-1252 semicolon file becomes a table, joined to the customers, and takes more rows later', { skip: missing ?? false }, async () => {
  const orders = join(folder, 'Orders.csv');
  writeFileSync(orders, latin1('CustomerNo;Item;Qty;Town\r\n0012;Kaffee;2;Köln\r\n0013;Müsli;10;Zürich\r\n0012;Tee;1;Köln\r\n'));
  const errors = [];
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1100, height: 900 });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(bridge.url);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  // The first screen is the landing table; the import screen is opened once it shows.
  await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
  await side.getByRole('button', { name: 'Import', exact: true }).click();
  const wizard = page.locator('[data-test="import-wizard"]');
  await wizard.getByRole('heading', { level: 1, name: 'Import records' }).waitFor();

  assert.equal(await queueDialogAnswers([orders]), 200);
  // By keyboard: Enter on the choose button, and the table's name takes the focus once the file is read.
  await wizard.locator('[data-test="import-choose"]').press('Enter');
  await wizard.locator('[data-test="import-rows"]', { hasText: '3 records, ' }).waitFor();
  await page.waitForFunction(() => document.activeElement?.getAttribute('data-test') === 'import-table-name');
  assert.equal(await wizard.locator('[data-test="import-encoding"]').inputValue(), 'windows-1252');
  await wizard.locator('[data-test="import-guessed"]').waitFor();
  assert.equal(await wizard.locator('[data-test="import-delimiter"]').inputValue(), ';');
  await wizard.getByText('Köln · Zürich · Köln').waitFor();
  assert.equal(await wizard.locator('[data-test="import-table-name"]').inputValue(), 'Orders');

  // Quantities are kept as they were written: the column becomes text.
  await wizard.getByRole('button', { name: 'Change the type of Qty' }).click();
  await wizard.getByRole('combobox', { name: 'What Qty holds' }).selectOption('text');
  await wizard.getByRole('button', { name: 'Save', exact: true }).click();
  await page.waitForFunction(() => !document.querySelector('[data-test="import-run"]')?.hasAttribute('disabled'));
  await page.screenshot({ path: join(shots, 'import-wizard.png'), fullPage: true });
  // Enter in the table's name runs the import, and the result takes the focus.
  await wizard.locator('[data-test="import-table-name"]').press('Enter');
  const outcome = wizard.locator('[data-test="import-outcome"]');
  await outcome.getByText('3 records imported into Orders.').waitFor();
  await page.waitForFunction(() => document.activeElement?.matches('[data-test="import-outcome"] h2') ?? false);

  const joins = outcome.locator('[data-test="import-joins"]');
  await joins.getByText('Customers, on CustomerNo').waitFor();
  await page.screenshot({ path: join(shots, 'import-join-offer.png'), fullPage: true });
  await joins.locator('[data-test="import-join"]').click();
  await joins.locator('[data-test="import-joined"]', { hasText: 'Joined: Orders.' }).waitFor();
  const related = await engine('list_relationships', undefined);
  assert.deepEqual(
    related.data.map((r) => r.name),
    ['Orders'],
  );

  const table = (await engine('list_tables', undefined)).data.find((t) => t.display_name === 'Orders');
  const described = await engine('describe_table', { table: table.ident });
  assert.deepEqual(
    described.data.fields.map((f) => [f.display_name, f.field_type.kind]),
    [
      ['CustomerNo', 'text'],
      ['Item', 'text'],
      ['Qty', 'text'],
      ['Town', 'text'],
    ],
  );

  // More rows from a typed path: the question names the path as text; the rows go into Orders.
  const more = join(folder, '<b>more &amp; less.csv');
  writeFileSync(more, 'CustomerNo;Item;Qty;Town\n0014;Brot;3;Bern\n');
  await wizard.locator('[data-test="import-again"]').click();
  assert.equal(await queueDialogAnswers([more]), 200); // OK to the question
  await wizard.locator('[data-test="import-typed"]').fill(more);
  await wizard.getByRole('button', { name: 'Open', exact: true }).click();
  await wizard.locator('[data-test="import-rows"]', { hasText: '1 record, ' }).waitFor();
  await wizard.locator('[data-test="import-add-existing"]').check();
  await wizard.locator('[data-test="import-into"]').selectOption({ label: 'Orders' });
  await wizard.locator('[data-test="import-remark"]').first().waitFor();
  await wizard.locator('[data-test="import-run"]').click();
  await outcome.getByText('1 record added to Orders.').waitFor();
  const rows = await engine('query_rows', { table: table.ident, limit: 10 });
  assert.equal(rows.data.table_total, 4);
  assert.deepEqual(errors, []);
  await page.close();
});
