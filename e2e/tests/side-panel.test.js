// The side panel through the real loopback bridge: a new table in context shows its design lists,
// which stay quiet and usable while the engine lists no designs. Skipped until the program serves the page.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { startLoopbackBridge } from '../lib/loopback.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let server;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;

before(async () => {
  if (missing) return;
  await mkdir(shots, { recursive: true });
  server = await startLoopbackBridge();
  browser = await startBrowser();
});

after(() => closeAll(browser, () => server?.stop()));

test('the side panel lists the designs of the table in context', { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 900, height: 600 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(server.url);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.waitFor();
  await side.getByRole('button', { name: 'Schema', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Schema' }).waitFor();
  if (!(await page.getByLabel('Table name', { exact: true }).isVisible())) await page.getByRole('button', { name: 'New table' }).last().click();
  await page.getByLabel('Table name', { exact: true }).fill('Orders');
  await page.getByLabel('Name of field 1').fill('Customer');
  await page.getByRole('button', { name: 'Create table' }).click();
  await page.locator('[data-test="designer-table"]', { hasText: 'Orders' }).waitFor();

  await side.getByRole('button', { name: 'Orders', exact: true }).click();
  for (const name of ['All records', 'Find records…', 'Design a form…', 'Create a macro…', 'Design a report…']) {
    await side.getByRole('button', { name, exact: true }).waitFor();
  }
  await page.waitForFunction(() => !document.querySelector('[aria-busy="true"]'));
  assert.equal(await side.getByRole('button', { name: 'All records', exact: true }).getAttribute('aria-current'), 'page');
  assert.equal(await side.getByText('Queries', { exact: true }).count(), 0, 'no saved queries, no queries group');
  assert.equal(await side.getByRole('alert').count(), 0, 'lists the engine cannot give are quiet');

  await side.getByRole('button', { name: 'Create a macro…', exact: true }).click();
  assert.equal(await side.getByRole('button', { name: 'Create a macro…', exact: true }).getAttribute('aria-current'), 'page');
  await side.getByRole('button', { name: 'All records', exact: true }).click();
  await side.locator('button[aria-current="page"]', { hasText: 'All records' }).waitFor();
  assert.equal(await side.getByRole('button', { name: 'Create a macro…', exact: true }).getAttribute('aria-current'), null);

  const wide = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
  assert.equal(wide, false);
  await page.screenshot({ path: join(shots, 'side-panel.png'), fullPage: true });
  assert.deepEqual(errors, []);
});
