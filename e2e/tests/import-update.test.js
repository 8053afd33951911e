// The import wizard through the loopback bridge: a changed customer list updates the records it matches on
// the customer number and adds the one it does not; then the second sheet of a workbook becomes a table.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { engineCall, makeTable } from '../lib/customers.js';
import { createDatabaseOk, queueDialogAnswers as queueFor, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
// Written by fixtures/make_price_list.py with openpyxl.
const priceList = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'price_list.xlsx');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
/** @type {{ ident: string, fields: string[] }} */ let customers;

const engine = (command, args) => engineCall(bridge, command, args);

/** The records of a table as rows of plain values in the order of `fields`, sorted by the first. */
async function records(table, fields) {
  const page = (await engine('query_rows', { table, sort: [], offset: 0, limit: 50, find: null })).data;
  const at = fields.map((f) => page.columns.indexOf(f));
  return page.rows.map((row) => at.map((i) => row.values[i]?.value ?? null)).sort((a, b) => String(a[0]).localeCompare(String(b[0])));
}

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-import-update-'));
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, 'Shop.vlk'), displayName: 'Shop' });
  const rows = [
    ['1001', 'Anna Berg', 'Bern'],
    ['1002', 'Bodil Lund', 'Basel'],
    ['1003', 'Carl Moser', 'Chur'],
    ['1004', 'Dora Keller', 'Davos'],
    ['1005', 'Emil Frei', 'Emmen'],
  ];
  const fields = ['CustomerNo', 'Name', 'Town'].map((display_name) => ({ display_name, field_type: { kind: 'text', max_len: null } }));
  const made = await makeTable(bridge, 'Customers', fields, rows);
  customers = { ident: made.ident, fields: made.idents };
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

test(
  'a changed list updates the customers it matches on their number and adds the new one; a workbook sheet becomes a table',
  { skip: missing ?? false },
  async () => {
    const changed = join(folder, 'customers-spring.csv');
    // 1002 and 1004 moved, 1003 changed name, 1001 and 1005 are as they were, 1006 is new.
    writeFileSync(
      changed,
      'CustomerNo,Name,Town\n1001,Anna Berg,Bern\n1002,Bodil Lund,Zug\n1003,Carl Moser-Huber,Chur\n1004,Dora Keller,Thun\n1005,Emil Frei,Emmen\n1006,Fritz Graf,Genf\n',
    );
    const errors = [];
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1100, height: 1000 });
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(bridge.url);
    await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
    await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Import', exact: true }).click();
    const wizard = page.locator('[data-test="import-wizard"]');
    await wizard.getByRole('heading', { level: 1, name: 'Import records' }).waitFor();

    const rowsDo = wizard.locator('[data-test="import-rows-do"]');
    const run = wizard.locator('[data-test="import-run"]');
    /** Chooses `file`, aims it at Customers and matches its rows on the customer number. */
    const updateFrom = async (file, rows) => {
      assert.equal(await queueFor(bridge, [file]), 200);
      await wizard.locator('[data-test="import-choose"]').click();
      await wizard.locator('[data-test="import-rows"]', { hasText: rows }).waitFor();
      await wizard.locator('[data-test="import-add-existing"]').check();
      await wizard.locator('[data-test="import-into"]').selectOption({ label: 'Customers' });
      await rowsDo.getByRole('radio', { name: 'Update the records that match, and add the rest' }).check();
      await wizard.getByText('Choose a field to match on.').waitFor();
      assert.equal(await run.isDisabled(), true);
      await rowsDo.getByRole('combobox', { name: 'Match on, field 1' }).selectOption({ label: 'CustomerNo' });
    };

    // Two rows for one customer cannot both change it: the check names them and the run stays off.
    const twice = join(folder, 'customers-twice.csv');
    writeFileSync(twice, 'CustomerNo,Name,Town\n1002,Bodil Lund,Zug\n1002,Bodil Lund,Thun\n');
    await updateFrom(twice, '2 records, ');
    const stops = wizard.locator('[data-test="import-update-stops"]');
    await stops.locator('[data-test="import-stop"]', { hasText: 'all match record' }).waitFor();
    assert.match(await stops.textContent(), /Rows 2(,| and) 3 of the file, where CustomerNo is 1002, all match record \d+\./);
    assert.equal(await run.isDisabled(), true);
    await page.screenshot({ path: join(shots, 'import-update-stopped.png'), fullPage: true });
    await wizard.getByRole('button', { name: 'Import another file' }).click();

    await updateFrom(changed, '6 records, ');
    const found = wizard.locator('[data-test="import-update-found"]');
    await found.getByText('3 records will be changed.').waitFor();
    await found.getByText('2 records that match already hold what the file says. They are left as they are.').waitFor();
    await found.getByText('1 row matches no record. It will be added as a new record.').waitFor();
    await wizard.locator('[data-test="import-matched"]').getByText('Matched on. Not changed.').waitFor();
    await page.waitForFunction(() => !document.querySelector('[data-test="import-run"]')?.hasAttribute('disabled'));
    assert.equal(await run.textContent().then((s) => s?.trim()), 'Update Customers');
    await page.screenshot({ path: join(shots, 'import-update.png'), fullPage: true });
    await run.click();

    const outcome = wizard.locator('[data-test="import-outcome"]');
    await outcome.getByRole('heading', { name: 'Customers is updated.' }).waitFor();
    await outcome.getByText('3 records were changed.').waitFor();
    await outcome.getByText('2 records already held what the file said.').waitFor();
    await outcome.getByText('1 row was added as a new record.').waitFor();
    await page.screenshot({ path: join(shots, 'import-update-done.png'), fullPage: true });
    assert.deepEqual(await records(customers.ident, customers.fields), [
      ['1001', 'Anna Berg', 'Bern'],
      ['1002', 'Bodil Lund', 'Zug'],
      ['1003', 'Carl Moser-Huber', 'Chur'],
      ['1004', 'Dora Keller', 'Thun'],
      ['1005', 'Emil Frei', 'Emmen'],
      ['1006', 'Fritz Graf', 'Genf'],
    ]);

    // The workbook opens on its first sheet; its prices are on the second, one of them an error cell.
    await wizard.locator('[data-test="import-again"]').click();
    assert.equal(await queueFor(bridge, [priceList]), 200);
    await wizard.locator('[data-test="import-choose"]').click();
    const sheet = wizard.locator('[data-test="import-part"]');
    await sheet.waitFor();
    assert.equal(await sheet.inputValue(), 'Notes');
    assert.deepEqual(await sheet.locator('option').allTextContents(), ['Notes', 'Prices']);
    assert.equal(await wizard.locator('[data-test="import-encoding"]').count(), 0);
    assert.equal(await wizard.locator('[data-test="import-delimiter"]').count(), 0);
    await sheet.selectOption('Prices');
    await wizard.locator('[data-test="import-rows"]', { hasText: '3 records, ' }).waitFor();
    assert.equal(await wizard.locator('[data-test="import-header"]').isChecked(), true);
    await wizard.getByText('Kaffee · Tee · Müsli').waitFor();
    await wizard
      .locator('[data-test="import-warning"]', { hasText: '1 cell holds an error such as #N/A rather than a value; it will be left empty.' })
      .waitFor();
    assert.equal(await wizard.locator('[data-test="import-table-name"]').inputValue(), 'Prices');
    await page.waitForFunction(() => !document.querySelector('[data-test="import-run"]')?.hasAttribute('disabled'));
    await page.screenshot({ path: join(shots, 'import-workbook.png'), fullPage: true });
    await run.click();
    await outcome.getByText('3 records imported into Prices.').waitFor();

    const prices = (await engine('list_tables', undefined)).data.find((t) => t.display_name === 'Prices');
    const described = (await engine('describe_table', { table: prices.ident })).data;
    assert.deepEqual(
      described.fields.map((f) => f.display_name),
      ['Code', 'Item', 'Price', 'Since'],
    );
    const stored = await records(
      prices.ident,
      described.fields.map((f) => f.ident),
    );
    assert.deepEqual(
      stored.map((r) => r.slice(0, 2)),
      [
        ['K-1', 'Kaffee'],
        ['M-3', 'Müsli'],
        ['T-2', 'Tee'],
      ],
    );
    assert.equal(stored[1][2], null, 'the error cell is left empty');
    assert.deepEqual(errors, []);
    await page.close();
  },
);
