// A save the database refuses, in the grid: every problem of the refused record is shown at once, and the
// focus stays in that record, on its first field with a problem, whichever cell the person was in.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, openAppPage, startBrowser } from '../lib/browser.js';
import { engineCall, makeTable } from '../lib/customers.js';
import { createDatabaseOk, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-save-problems-'));
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, 'Office.vlk'), displayName: 'Office' });
  /** @type {import('../lib/customers.js').FieldNamed[]} */
  const fields = [
    { display_name: 'Name', field_type: { kind: 'text' }, required: true },
    { display_name: 'Town', field_type: { kind: 'text' }, required: true },
    ['Balance', 'integer'],
    ['Visits', 'integer'],
  ];
  const records = Array.from({ length: 40 }, (_, i) => [`Customer ${i}`, `Town ${i}`, i, i]);
  const made = await makeTable(bridge, 'Customers', fields, records);
  const ruled = await engineCall(bridge, 'set_field_rules', {
    table: made.ident,
    field: made.idents[2],
    rules: [{ rule: 'between', from: { type: 'integer', value: 0 }, to: { type: 'integer', value: 1000 } }],
  });
  assert.equal(ruled.response, 'table', JSON.stringify(ruled));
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

/** The field of the focused cell, the first cell of its row, and whether that row is a new record. */
const focusSeen = (/** @type {import('playwright-core').Page} */ page) =>
  page.evaluate(() => {
    const active = document.activeElement;
    const row = active?.closest('[data-grid-sheet] [role="row"]');
    return {
      field: active?.getAttribute('aria-label')?.split(':')[0] ?? null,
      row: row?.querySelector('[aria-label^="Name"]')?.getAttribute('aria-label') ?? null,
      draft: !!row?.querySelector('[aria-label="Discard this new record"]'),
    };
  });

const problems = (/** @type {import('playwright-core').Page} */ page) => page.locator('[role="region"] [role="alert"] li').allInnerTexts();

test('a refused save lists every problem of the record and keeps the focus in it', { skip: missing ?? false, timeout: 120_000 }, async () => {
  const errors = [];
  const page = await openAppPage(browser, bridge, { width: 1100, height: 700, errors });
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Customers', exact: true }).click();
  await page.getByRole('button', { name: 'Name: Customer 0', exact: true }).waitFor();

  // A stored record: its town cleared and its balance out of range, then the person goes on to the next record.
  await page.getByRole('button', { name: 'Town: Town 5', exact: true }).click();
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Delete');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Control+a');
  await page.keyboard.type('5000');
  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: 'Name: Customer 6', exact: true }).click();
  await page.keyboard.press('Escape');
  await page.keyboard.press('Control+s');
  const alert = page.getByRole('region').getByRole('alert');
  await alert.waitFor();
  await page.screenshot({ path: join(shots, 'grid-save-problems-stored.png') });
  assert.deepEqual(await problems(page), ["'Town' has to have a value", "'Balance' has to be between 0 and 1000"]);
  await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label')?.startsWith('Town'));
  assert.deepEqual(await focusSeen(page), { field: 'Town', row: 'Name: Customer 5', draft: false });

  // Both mended at once, one save takes the record.
  await page.keyboard.press('Enter');
  await page.keyboard.type('Oslo');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Control+a');
  await page.keyboard.type('50');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+s');
  await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
  await page.getByRole('button', { name: 'Town: Oslo', exact: true }).waitFor();

  // A new record with its name and town left blank and a balance out of range, saved from its last cell.
  await page.keyboard.press('Control+n');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.type('-4');
  await page.keyboard.press('Tab');
  await page.keyboard.type('3');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+s');
  await alert.waitFor();
  assert.deepEqual(await problems(page), ["'Name' has to have a value", "'Town' has to have a value", "'Balance' has to be between 0 and 1000"]);
  await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label')?.startsWith('Name'));
  assert.deepEqual(await focusSeen(page), { field: 'Name', row: 'Name: —', draft: true });
  await page.close();
  assert.deepEqual(errors, []);
});
