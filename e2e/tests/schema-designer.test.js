// The schema designer through the real loopback bridge: designs a table with a field of every type
// on the real back end. Skipped until the program serves the page.
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startBrowser } from '../lib/browser.js';
import { servesPage, startServer } from '../lib/server.js';

const missing = servesPage();

/** @type {Awaited<ReturnType<typeof startServer>> | undefined} */ let server;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let address = '';

before(async () => {
  if (missing) return;
  server = await startServer('velk-designer-');
  address = server.address;
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('the schema designer makes a table with a field of every type', { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 720, height: 600 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(address);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.waitFor();
  await side.getByRole('button', { name: 'Schema', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Schema' }).waitFor();
  if (!(await page.getByLabel('Table name', { exact: true }).isVisible())) await page.getByRole('button', { name: 'New table' }).last().click();
  await page.getByLabel('Table name', { exact: true }).fill('Everything');
  const kinds = [
    ['Text', 'text'], ['Long text', 'memo'], ['Whole number', 'integer'], ['Decimal', 'decimal'], ['Currency', 'currency'],
    ['Number', 'number'], ['Yes or no', 'boolean'], ['Date', 'date'], ['Time', 'time'], ['Date and time', 'timestamp'],
  ];
  for (let i = 0; i < kinds.length; i++) {
    if (i > 0) await page.getByRole('button', { name: 'Another field' }).click();
    await page.getByLabel(`Name of field ${i + 1}`).fill(kinds[i][0]);
    await page.getByLabel(`What field ${i + 1} holds`).selectOption(kinds[i][1]);
  }
  await page.getByRole('button', { name: 'Create table' }).click();
  await page.locator('[data-test="designer-table"]', { hasText: 'Everything' }).waitFor();
  const fields = page.locator('[data-test="designer-fields"] tbody tr');
  assert.equal(await fields.count(), kinds.length);
  await page.getByLabel('Yes or no takes no duplicates').waitFor();
  await page.getByLabel('Text is required', { exact: true }).check();
  await page.waitForFunction(() => !document.querySelector('[aria-busy="true"]'));
  assert.equal(await page.getByLabel('Text is required', { exact: true }).isChecked(), true);
  await page.locator('[data-test="add-field-name"]').fill('Notes');
  await page.getByRole('button', { name: 'Add field' }).last().click();
  await page.waitForFunction(() => document.querySelectorAll('[data-test="designer-fields"] tbody tr').length === 11);
  assert.equal(await page.locator('[data-test="designer-failure"]').count(), 0);
  const wide = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
  assert.equal(wide, false);
  await page.screenshot({ path: join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots', 'schema-designer.png'), fullPage: true });
  assert.deepEqual(errors, []);
});
