// A record link given on the command line, followed by the page against the real back end: the page
// opens the link's table and makes the linked record the current one.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { engineCall, makeTable } from '../lib/customers.js';
import { createDatabaseOk, invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
let path = '';
/** @type {{ database: string, table: string, ids: Record<string, number> }} */
const made = { database: '', table: '', ids: {} };

const engine = engineCall;

// More records than the grid shows at once, so that the linked one is only in sight when scrolled to.
const names = Array.from({ length: 30 }, (_, i) => `Customer ${String(i + 1).padStart(2, '0')}`);

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-link-'));
  path = join(folder, 'Shop.vlk');
  const first = await startLoopbackBridge();
  try {
    await createDatabaseOk(first, { path, displayName: 'Shop' });
    const fields = [
      { display_name: 'Name', field_type: { kind: 'text' } },
      { display_name: 'Shout', field_type: { kind: 'text' }, formula: 'UPPER([Name])' },
    ];
    const table = await makeTable(first, 'Customers', fields, names);
    made.table = table.ident;
    const name = table.idents[0];
    const rows = await engine(first, 'query_rows', { table: made.table, sort: [], offset: 0, limit: 50, find: null });
    const column = rows.data.columns.indexOf(name);
    for (const row of rows.data.rows) made.ids[row.values[column].value] = Number(row.id);
    const info = await engine(first, 'describe_database');
    made.database = info.data.database_id;
    assert.match(made.database ?? '', /^[0-9a-f-]{32,36}$/, JSON.stringify(info));
  } finally {
    assert.equal(await first.stop(), 0);
  }
  browser = await startBrowser();
});

after(() => closeAll(browser, () => folder && rm(folder, { recursive: true, force: true })));

test('a record link on the command line opens its table at that record', { skip: missing ?? false }, async () => {
  const id = made.ids['Customer 25'];
  assert.ok(id, JSON.stringify(made.ids));
  const link = `velk://record/${made.database}/${made.table}/${id}?db=Shop&table=Customers`;
  const bridge = await startLoopbackBridge({ env: { VELK_DATABASE: path }, args: [link] });
  const errors = [];
  try {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 720, height: 600 });
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(bridge.url);
    await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
    const sheet = page.locator('[data-grid-sheet]');
    const row = sheet.getByRole('button', { name: 'Name: Customer 25' });
    await row.waitFor();
    await page.waitForFunction(() => {
      const cell = [...document.querySelectorAll('[data-grid-sheet] button')].find((b) => b.getAttribute('aria-label') === 'Name: Customer 25');
      const box = document.querySelector('[data-grid-sheet]')?.getBoundingClientRect();
      const at = cell?.getBoundingClientRect();
      return box && at && at.top >= box.top && at.bottom <= box.bottom;
    });
    await page.screenshot({ path: join(shots, 'record-link-grid.png') });

    // One at a time, the form starts at the linked record rather than the first.
    await page.locator('[data-shown-as]').selectOption('form');
    const form = page.locator('[data-form-view]');
    await form.locator('[data-form-position]', { hasText: 'Record 25 of 30' }).waitFor();
    assert.equal(await form.getByRole('button', { name: 'Name: Customer 25' }).count(), 1);
    await page.screenshot({ path: join(shots, 'record-link-form.png') });

    // The record bar copies a link back to the record shown, and says so beside the button.
    await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(bridge.url).origin });
    await form.getByRole('button', { name: 'Copy link' }).click();
    await form.getByRole('status').filter({ hasText: 'Link copied' }).waitFor();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.ok(copied.startsWith(`velk://record/${made.database}/${made.table}/${id}`), copied);
    for (const scheme of /** @type {const} */ (['light', 'dark'])) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.screenshot({ path: join(shots, `form-copied-link-${scheme}-720x600.png`) });
    }
    await page.emulateMedia({ colorScheme: 'light' });

    // A worked-out field follows what is typed before anything is saved.
    const shout = form.locator('[data-form-field] span', { hasText: /^CUSTOMER 25$/ });
    await shout.waitFor();
    await form.getByRole('button', { name: 'Name: Customer 25' }).click();
    const box = form.locator('input[aria-label="Name"]');
    await box.fill('Customer 25b');
    await box.press('Enter');
    await form.locator('[data-form-field] span', { hasText: /^CUSTOMER 25B$/ }).waitFor();
    await page.getByRole('button', { name: 'Discard' }).click();
    await shout.waitFor();

    // The link was handed over once: it is not followed again.
    assert.deepEqual((await invokeOk(bridge, 'take_arrivals', {})).links, []);
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    assert.equal(await bridge.stop(), 0);
  }
});
