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

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
let path = '';
/** @type {any} */ let prices;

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

/** The stored records as [article, price in cents, weight], in the order they were made. */
function stored() {
  const [article, price, weight] = prices.fields.map((/** @type {any} */ f) => `"${f.ident}"`);
  const sql = `SELECT json_array(${article}, ${price}, ${weight}) FROM "${prices.ident}" ORDER BY "_id"`;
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
    await page.keyboard.press('Control+n');
    await page.keyboard.type(article);
    await page.keyboard.press('Tab');
    await page.keyboard.type(price);
    await page.keyboard.press('Tab');
    await page.keyboard.type(weight);
    await page.keyboard.press('Control+s');
    await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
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
