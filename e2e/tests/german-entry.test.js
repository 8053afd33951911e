// Amounts typed as a German office writes them, on a computer whose regional settings are German: the
// point groups thousands and the comma is the decimal sign, in a grid cell and as the cell shows them.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, openAppPage, startBrowser } from '../lib/browser.js';
import { engineCall } from '../lib/customers.js';
import { createDatabaseOk, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';
import { typeInto } from '../lib/cells.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
let path = '';
/** @type {any} */ let prices;
/** @type {any} */ let amounts;

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-german-entry-'));
  path = join(folder, 'Laden.vlk');
  // The program's region decides, whatever language the browser speaks.
  bridge = await startLoopbackBridge({ env: { LC_ALL: 'de_DE.UTF-8', LANG: 'de_DE.UTF-8' } });
  await createDatabaseOk(bridge, { path, displayName: 'Laden' });
  const made = await engineCall(bridge, 'create_table', {
    display_name: 'Preise',
    fields: [
      { display_name: 'Artikel', field_type: { kind: 'text' } },
      { display_name: 'Preis', field_type: { kind: 'decimal', scale: 2 } },
      { display_name: 'Gewicht', field_type: { kind: 'number' } },
    ],
  });
  assert.equal(made.response, 'table', JSON.stringify(made));
  prices = made.data;
  const counted = await engineCall(bridge, 'create_table', {
    display_name: 'Mengen',
    fields: [
      { display_name: 'Artikel', field_type: { kind: 'text' } },
      { display_name: 'Betrag', field_type: { kind: 'decimal', scale: 2 } },
      { display_name: 'Menge', field_type: { kind: 'number' } },
      { display_name: 'Stück', field_type: { kind: 'integer' } },
      {
        display_name: 'Kurs',
        field_type: {
          kind: 'decimal',
          scale: 4,
          currency: { symbol: '€', after: true, places: 2, brackets: false },
        },
      },
    ],
  });
  assert.equal(counted.response, 'table', JSON.stringify(counted));
  amounts = counted.data;
  // A record holding what "0.125" used to be stored as, for a find to stumble on.
  const [article, amount, quantity] = amounts.fields.map((/** @type {any} */ f) => f.ident);
  const kept = await engineCall(bridge, 'commit_edit', {
    table: amounts.ident,
    edits: [
      {
        edit: 'insert',
        values: {
          [article]: { type: 'text', value: 'Alt' },
          [amount]: { type: 'decimal', value: '125.00' },
          [quantity]: { type: 'number', value: 1 },
        },
      },
    ],
  });
  assert.equal(kept.response, 'committed', JSON.stringify(kept));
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

/** The stored records of a table as arrays of its columns, in the order they were made. */
function stored(table = prices) {
  const columns = table.fields.map((/** @type {any} */ f) => `"${f.ident}"`).join(', ');
  const sql = `SELECT json_array(${columns}) FROM "${table.ident}" ORDER BY "_id"`;
  return execFileSync('sqlite3', [path, sql], { encoding: 'utf8' })
    .split('\n')
    .filter((line) => line !== '')
    .map((line) => JSON.parse(line));
}

test('"1.234,50" and "1234,50" typed in German are taken as amounts and shown the German way', { skip: missing ?? false }, async () => {
  // The page's words stay English, as values follow the region, not the words.
  const errors = [];
  const page = await openAppPage(browser, bridge, { width: 1100, height: 700, errors });
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Preise', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Preise' }).waitFor();
  for (const [article, price, weight] of [
    ['Tee', '1.234,50', '1.234,5'],
    ['Kaffee', '1234,50', '0,25'],
  ]) {
    // The new row's first box is open before typing, so that a page still drawing its empty grid
    // never lets the first record's letters fall on nothing.
    await page.keyboard.press('Control+n');
    await page.locator('[data-grid-sheet] input[aria-label="Artikel"]').waitFor();
    await page.keyboard.type(article);
    await page.keyboard.press('Tab');
    await page.keyboard.type(price);
    await page.keyboard.press('Tab');
    await page.keyboard.type(weight);
    await page.keyboard.press('Control+s');
    await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
    await page.getByRole('button', { name: `Artikel: ${article}`, exact: true }).waitFor();
  }
  assert.deepEqual(stored(), [
    ['Tee', 123450, 1234.5],
    ['Kaffee', 123450, 0.25],
  ]);
  await page.getByRole('button', { name: 'Preis: 1.234,50' }).first().waitFor();
  await page.getByRole('button', { name: 'Gewicht: 0,25' }).waitFor();
  await page.screenshot({ path: join(shots, 'german-entry.png') });
  await page.close();
  assert.deepEqual(errors, []);
});

test('a point typed in German is a decimal point unless only thousands can be meant, in the grid, the form and Find', { skip: missing ?? false }, async () => {
  const errors = [];
  const page = await openAppPage(browser, bridge, { width: 1300, height: 800, errors });
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Mengen', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Mengen' }).waitFor();
  const told = page.getByRole('alert');

  // The grid: "0.125" does not fit two places, and a lone point before three digits in an amount is asked about.
  // The stored record is drawn first and the new one's first box is open before typing, so that the typing
  // never lands in the stored record's row while the new row is still being drawn.
  await page.getByRole('button', { name: 'Artikel: Alt', exact: true }).waitFor();
  await page.keyboard.press('Control+n');
  await page.locator('[data-grid-sheet] input[aria-label="Artikel"]').waitFor();
  const draft = page.locator('[data-grid-sheet] [role="row"]').last();
  await typeInto(draft, 'Artikel', 'Zins');
  await typeInto(draft, 'Betrag', '0.125');
  await told.filter({ hasText: 'Too many decimal places: this field keeps 2.' }).waitFor();
  await typeInto(draft, 'Betrag', '0,12');
  await typeInto(draft, 'Menge', '0.001');
  await typeInto(draft, 'Stück', '2.000');
  await typeInto(draft, 'Kurs', '1.234');
  await told.filter({ hasText: 'The point could mark thousands or decimals: write 1.234,00 or 1,234.' }).waitFor();
  await typeInto(draft, 'Kurs', '1,234');
  await page.keyboard.press('Control+s');
  await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });

  // The form: thousands written as the region writes them still read, and a lone point in a number is its point.
  await page.locator('[data-shown-as]').selectOption('form');
  const form = page.locator('[data-form-view]');
  await form.locator('[data-form-position]').waitFor();
  await page.getByRole('button', { name: 'New record' }).first().click();
  await form.locator('[data-form-position]', { hasText: /^New record/ }).waitFor();
  await typeInto(form, 'Artikel', 'Tee');
  await typeInto(form, 'Betrag', '1.234,50');
  await typeInto(form, 'Menge', '1.234');
  await typeInto(form, 'Stück', '1.234.567');
  await typeInto(form, 'Kurs', '0.125');
  await page.getByRole('button', { name: 'Save changes' }).click();
  await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });

  // Stored: amounts in hundredths, rates in ten-thousandths.
  assert.deepEqual(stored(amounts), [
    ['Alt', 12500, 1, null, null],
    ['Zins', 12, 0.001, 2000, 12340],
    ['Tee', 123450, 1.234, 1234567, 1250],
  ]);

  // Find: "0.125" is refused in words rather than finding the 125.00 it was once stored as; "0,12" finds Zins.
  await page.locator('[data-shown-as]').selectOption('');
  await page.keyboard.press('Control+f');
  await page.getByRole('heading', { level: 1, name: 'Find records in Mengen' }).waitFor();
  const row = page.locator('[data-find-request="0"] [data-find-criterion]').first();
  await row.locator('select').first().selectOption({ label: 'Betrag' });
  await row.locator('[data-find-test]').selectOption('is');
  await row.locator('[data-find-value]').fill('0.125');
  await page.locator('[data-find-run]').click();
  await told
    .filter({
      hasText: "'0.125' is not something Betrag can hold. Too many decimal places: this field keeps 2.",
    })
    .waitFor();
  await row.locator('[data-find-value]').fill('0,12');
  await page.locator('[data-find-run]').click();
  await page.locator('[data-grid-sheet]').waitFor();
  await page.waitForFunction(() => document.querySelectorAll('[data-grid-sheet] [role="row"] button[aria-label^="Artikel:"]').length === 1);
  await page.getByRole('button', { name: 'Artikel: Zins' }).waitFor();
  await page.getByRole('button', { name: 'Menge: 0,001' }).waitFor();
  await page.screenshot({ path: join(shots, 'german-points.png') });
  await page.close();
  assert.deepEqual(errors, []);
});
