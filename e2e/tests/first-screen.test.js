// The built page in a browser, first alone (on its in-page engine) and then with a stand-in back end:
// the frame, the databases screen, creating a database, the language and the settings, at the smallest window size.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startBrowser } from '../lib/browser.js';
import { serveFolder } from '../lib/static-server.js';
import { standInScript } from '../lib/stand-in.js';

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

after(async () => {
  // The browser's close fails on uncaught page errors; what the file started ends all the same.
  try {
    await browser?.close();
  } finally {
    await server?.close();
  }
});

const shop = {
  database: '/home/ann/Documents/Bishop & Daughters.vlk',
  display_name: 'Bishop & Daughters',
  created: false,
  restore: null,
  backups: '/home/ann/Documents/Bishop & Daughters backups',
  off_machine: null,
  off_machine_error: null,
  backups_running: true,
  database_id: '0123456789abcdef0123456789abcdef',
};

async function open(state, colorScheme = 'light') {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 720, height: 600 });
  await page.emulateMedia({ colorScheme });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  if (state) await page.addInitScript(standInScript(state));
  await page.goto(server.url);
  return { page, errors };
}

/** True when nothing in the page is wider than the window. */
async function fits(page) {
  return page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth && document.body.scrollWidth <= window.innerWidth);
}

test('without a back end the page opens the sample bookshop on its own in-page engine', async () => {
  const { page, errors } = await open(null);
  await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
  assert.ok(await fits(page));
  assert.deepEqual(errors, []);
  await page.close();
});

test('a new database is created from the databases screen and the page lands in it', async () => {
  const { page, errors } = await open({ report: null, tables: [], recent: [], backups: null });
  await page.getByRole('heading', { level: 1, name: 'Databases' }).waitFor();
  await page.screenshot({ path: join(shots, 'databases-720x600.png') });
  await page.getByRole('textbox', { name: 'Name' }).fill('Bishop & Daughters');
  await page.keyboard.press('Enter');
  await page.getByRole('heading', { level: 1, name: 'Schema' }).waitFor();
  assert.equal(await page.title(), 'Velkora | Bishop & Daughters | SCHEMA Schema');
  assert.ok(await fits(page));
  assert.deepEqual(errors, []);
  await page.close();
});

test('the language and the settings screen, light and dark, fit the smallest window', async () => {
  for (const scheme of ['light', 'dark']) {
    const state = {
      report: shop,
      tables: [
        { ident: 'customers', display_name: 'Customers' },
        { ident: 'orders', display_name: 'Orders', folder: 'Sales' },
        { ident: 'invoices', display_name: 'Invoices', folder: 'Sales' },
      ],
      recent: [],
      backups: { snapshots: 12, latest: '20260309-101500', total_bytes: 48213000, failures: 1, last_error: 'the disk is full', same_disk_as_database: true, remote: null, remote_snapshots: 0, remote_error: null, replaced_copies: 0, replaced_bytes: 0, oldest_replaced: null },
    };
    const { page, errors } = await open(state, scheme);
    await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
    await page.keyboard.press('Control+Comma');
    await page.getByRole('heading', { level: 1, name: 'General' }).waitFor();
    await page.screenshot({ path: join(shots, `settings-${scheme}-720x600.png`) });
    assert.ok(await fits(page));
    await page.getByRole('combobox', { name: 'Language' }).first().selectOption('de');
    await page.getByRole('heading', { level: 1, name: 'Allgemein' }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'de');
    assert.ok(await page.evaluate(() => window.__standInCalls.includes('set_shell_words')));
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
  const state = {
    report: shop,
    tables: [
      { ident: 'customers', display_name: 'Customers' },
      { ident: 'orders', display_name: 'Orders', folder: 'Sales' },
      { ident: 'invoices', display_name: 'Invoices', folder: 'Sales' },
    ],
    apps: [{ name: 'Invoicing', tables: ['invoices', 'customers'] }],
    recent: [],
    backups: null,
  };
  const { page, errors } = await open(state);
  await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: /All tables/ }).click();
  await side.getByRole('button', { name: /Invoicing/ }).waitFor();
  await page.screenshot({ path: join(shots, 'app-switcher-720x600.png') });
  await side.getByRole('button', { name: /Invoicing/ }).click();
  await side.getByRole('button', { name: 'Manage apps…' }).waitFor();
  assert.equal(await side.getByRole('button', { name: 'Orders', exact: true }).count(), 0);
  await side.getByRole('button', { name: 'Invoices', exact: true }).waitFor();
  await side.getByRole('searchbox', { name: 'Search this database' }).fill('ord');
  await side.getByText('Nothing matches “ord”.').waitFor();
  await side.getByRole('button', { name: '1 table matches in another app — look in all tables' }).click();
  await side.getByRole('button', { name: 'Orders', exact: true }).waitFor();
  assert.ok(await fits(page));
  assert.deepEqual(errors, []);
  await page.close();
});
