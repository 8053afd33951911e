// A database holding an import that never finished, opened again through the real loopback bridge:
// the new table the run was filling is gone, and the page says so at the top.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { makeTable } from '../lib/customers.js';
import { createDatabaseOk, invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';

const invoke = (command, args) => invokeOk(bridge, command, args);

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-unfinished-'));
  bridge = await startLoopbackBridge();
  const path = join(folder, 'Shop.vlk');
  await createDatabaseOk(bridge, { path, displayName: 'Shop' });
  // What an import leaves when it is killed after its first batch of four rows of ten.
  const run = { file: 'customers.csv', rows: 10 };
  await makeTable(
    bridge,
    'Customers',
    ['Name'],
    [1, 2, 3, 4].map((n) => `Customer ${n}`),
    { import_run: run },
  );
  const opened = await invoke('open_database', { path });
  assert.deepEqual(opened.unfinished_imports, [{ file: 'customers.csv', table: 'Customers', rows_done: 4, rows_total: 10, removed: true }]);
  browser = await startBrowser();
});

after(() =>
  closeAll(
    browser,
    () => bridge?.stop(),
    () => folder && rm(folder, { recursive: true, force: true }),
  ),
);

test('the page says which import never finished and that its table was removed', { skip: missing ?? false }, async () => {
  const errors = [];
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 720, height: 600 });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(bridge.url);
  const strip = page.locator('[data-test="unfinished-imports"]');
  await strip
    .getByText("The import of customers.csv stopped after 4 of 10 rows, so the table 'Customers' it was filling was removed.", { exact: false })
    .waitFor();
  const side = page.getByRole('navigation', { name: 'Side panel' });
  assert.equal(await side.getByRole('button', { name: 'Customers', exact: true }).count(), 0);
  await page.screenshot({ path: join(shots, 'unfinished-import.png') });
  // The OK goes from the keyboard as from the mouse.
  await strip.getByRole('button', { name: 'OK' }).focus();
  await page.keyboard.press('Enter');
  await strip.waitFor({ state: 'detached' });
  assert.deepEqual(errors, []);
});
