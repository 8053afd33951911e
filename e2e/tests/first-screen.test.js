// The built page in a browser on its in-page engine: the frame, the language and the settings, and
// the app switcher, at the smallest window size. Creating a database from the databases screen
// needs the program and is in loopback.test.js.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { serveFolder } from '../lib/static-server.js';

const pageDir = process.env.VELK_PAGE_DIR;
const shots = join(process.env.VELK_BUILD_DIR ?? '/tmp', 'screenshots');

/** @type {Awaited<ReturnType<typeof startBrowser>>} */ let browser;
/** @type {Awaited<ReturnType<typeof serveFolder>>} */ let server;

before(async () => {
  assert.ok(pageDir, 'VELK_PAGE_DIR names the built page');
  await mkdir(shots, { recursive: true });
  server = await serveFolder(pageDir);
  browser = await startBrowser();
});

after(() => closeAll(browser, () => server?.close()));

/**
 * The plain page, or a state of the gallery, at the smallest window size.
 * @param {string} [address]
 * @param {'light' | 'dark'} [colorScheme]
 */
async function open(address = '', colorScheme = 'light') {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 720, height: 600 });
  await page.emulateMedia({ colorScheme });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(server.url + address);
  return { page, errors };
}

/** True when nothing in the page is wider than the window. */
async function fits(page) {
  return page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth && document.body.scrollWidth <= window.innerWidth);
}

test('without a back end the page opens the sample bookshop on its own in-page engine', async () => {
  const { page, errors } = await open();
  await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
  assert.ok(await fits(page));
  assert.deepEqual(errors, []);
  await page.close();
});

test('the language and the settings screen, light and dark, fit the smallest window', async () => {
  for (const scheme of /** @type {const} */ (['light', 'dark'])) {
    const { page, errors } = await open('', scheme);
    await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
    await page.keyboard.press('Control+Comma');
    await page.getByRole('heading', { level: 1, name: 'General' }).waitFor();
    await page.screenshot({ path: join(shots, `settings-${scheme}-720x600.png`) });
    assert.ok(await fits(page));
    await page.getByRole('combobox', { name: 'Language' }).first().selectOption('de');
    await page.getByRole('heading', { level: 1, name: 'Allgemein' }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'de');
    await page.screenshot({ path: join(shots, `settings-${scheme}-de-720x600.png`) });
    await page.getByRole('combobox', { name: 'Sprache' }).first().selectOption('');
    await page.getByRole('heading', { level: 1, name: 'General' }).waitFor();
    await page.keyboard.press('Alt+ArrowLeft');
    await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
    assert.deepEqual(errors, []);
    await page.close();
  }
});

test('the app switcher narrows the side panel to the tables of the chosen app', async () => {
  // The gallery's apps: Sales holds Customers and Invoices, Books holds Invoice Lines.
  const { page, errors } = await open('demo.html?state=apps');
  await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: /All tables/ }).click();
  await side.getByRole('button', { name: /Sales/ }).waitFor();
  await page.screenshot({ path: join(shots, 'app-switcher-720x600.png') });
  await side.getByRole('button', { name: /Sales/ }).click();
  await side.getByRole('button', { name: 'Manage apps…' }).waitFor();
  assert.equal(await side.getByRole('button', { name: 'Invoice Lines', exact: true }).count(), 0);
  await side.getByRole('button', { name: 'Invoices', exact: true }).waitFor();
  await side.getByRole('searchbox', { name: 'Search this database' }).fill('lines');
  await side.getByText('Nothing matches “lines”.').waitFor();
  await side.getByRole('button', { name: '1 table matches in another app — look in all tables' }).click();
  await side.getByRole('button', { name: 'Invoice Lines', exact: true }).waitFor();
  assert.ok(await fits(page));
  assert.deepEqual(errors, []);
  await page.close();
});
