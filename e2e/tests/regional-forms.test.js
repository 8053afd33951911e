// Dates and amounts follow the region the program was started in, whatever language the browser
// speaks: the window and a browser reaching the same program show the same forms, and a new currency
// field takes the region's currency.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, openAppPage, startBrowser } from '../lib/browser.js';
import { engineCall } from '../lib/customers.js';
import { createDatabaseOk, invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
/** @type {any} */ let prices;

before(async () => {
  if (missing) return;
  folder = await mkdtemp(join(tmpdir(), 'velk-regional-'));
  // A German computer; the browser keeps its own language (English).
  bridge = await startLoopbackBridge({ env: { LC_ALL: 'de_DE.UTF-8', LANG: 'de_DE.UTF-8' } });
  await createDatabaseOk(bridge, { path: join(folder, 'Laden.vlk'), displayName: 'Laden' });
  const made = await engineCall(bridge, 'create_table', {
    display_name: 'Preise',
    fields: [
      { display_name: 'Artikel', field_type: { kind: 'text' } },
      { display_name: 'Preis', field_type: { kind: 'decimal', scale: 2 } },
      { display_name: 'Geliefert', field_type: { kind: 'date' } },
    ],
  });
  assert.equal(made.response, 'table', JSON.stringify(made));
  prices = made.data;
  const [article, price, delivered] = prices.fields.map((/** @type {any} */ f) => f.ident);
  const values = {
    [article]: { type: 'text', value: 'Tee' },
    [price]: { type: 'decimal', value: '1234.50' },
    [delivered]: { type: 'date', value: '2024-05-16' },
  };
  const put = await engineCall(bridge, 'commit_edit', { table: prices.ident, edits: [{ edit: 'insert', values }] });
  assert.equal(put.response, 'committed', JSON.stringify(put));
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

test('a German computer shows "1.234,50", a German date and € on a new currency field in an English browser', { skip: missing ?? false }, async () => {
  assert.deepEqual(await invokeOk(bridge, 'regional_locales', {}), { numbers: 'de-DE', money: 'de-DE', times: 'de-DE' });
  const errors = [];
  const page = await openAppPage(browser, bridge, { width: 1100, height: 700, errors });
  assert.match(await page.evaluate(() => navigator.language), /^en/);
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Preise', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Preise' }).waitFor();
  await page.getByRole('button', { name: 'Preis: 1.234,50' }).waitFor();
  await page.getByRole('button', { name: 'Geliefert: 16. Mai 2024' }).waitFor();

  // A new currency field's currency, made in the type picker, is the region's.
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Schema', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Schema' }).waitFor();
  await page.locator('[data-test="designer-tables"]').getByRole('button', { name: 'Preise', exact: true }).click();
  await page.getByRole('button', { name: 'Type of Preis', exact: true }).click();
  const picker = page.getByRole('dialog', { name: 'What Preis holds' });
  await picker.getByLabel('Holds', { exact: true }).selectOption('currency');
  await picker.getByRole('button', { name: 'Change', exact: true }).click();
  await picker.waitFor({ state: 'detached' });
  const described = await engineCall(bridge, 'describe_table', { table: prices.ident });
  const field = described.data.fields.find((/** @type {any} */ f) => f.display_name === 'Preis');
  assert.deepEqual(field.field_type.currency, { symbol: '€', after: true, places: 2, brackets: false });

  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Preise', exact: true }).click();
  await page.getByRole('button', { name: 'Preis: 1.234,50 €' }).waitFor();
  await page.close();
  assert.deepEqual(errors, []);
});
