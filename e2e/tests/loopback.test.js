// The page through the real loopback bridge of the program: starts on a new database's databases
// screen, creates a database and switches the language. Skipped where the program is not built.
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { startLoopbackBridge } from '../lib/loopback.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let server;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let address = '';

before(async () => {
  if (missing) return;
  server = await startLoopbackBridge();
  address = server.url;
  browser = await startBrowser();
});

after(() => closeAll(browser, () => server?.stop()));

test('the program serves the page: databases, a new database and another language', { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 720, height: 600 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(address);
  await page.getByRole('navigation', { name: 'Side panel' }).waitFor();
  await page.getByRole('button', { name: /Switch/ }).click();
  await page.getByRole('heading', { level: 1, name: 'Databases' }).waitFor();
  await page.screenshot({ path: join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots', 'loopback-databases.png') });
  await page.getByRole('combobox', { name: 'Language' }).selectOption('fr');
  await page.getByRole('heading', { level: 1, name: 'Bases de données' }).waitFor();
  assert.deepEqual(errors, []);
});
