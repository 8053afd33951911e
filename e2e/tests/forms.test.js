// Forms through the real loopback bridge: a form of Customers designed from every field, its items
// moved and sized with the mouse, a heading wearing a new style, saved and renamed; then the records
// shown on that form, the items where they were placed, and a typed value saved; a grid of one's own
// made from the grid's menu, its columns reordered with Alt and the arrow keys; an app made, chosen
// and exported as a template file, which a new database is then built from, and the built-in Customer
// Manager beside it.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, openAppPage, startBrowser } from '../lib/browser.js';
import { createDatabaseOk, queueDialogAnswers, startLoopbackBridge } from '../lib/loopback.js';
import { engineCall, makeTable } from '../lib/customers.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
const square = 8;

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
let customers = null;

const engine = (command, args) => engineCall(bridge, command, args);

before(async () => {
  if (missing) return;
  await mkdir(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-forms-'));
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, 'Shop.vlk'), displayName: 'Shop' });
  const records = [
    ['Acme', 'Leeds'],
    ['Bolt', 'York'],
  ];
  customers = (await makeTable(bridge, 'Customers', ['Name', 'Town', ['Notes', 'memo']], records)).table;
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

const openPage = () => openAppPage(browser, bridge, { width: 1280, height: 860 });

/** Drags with the mouse from the middle of one element by whole squares. */
async function dragBy(page, locator, dx, dy) {
  const box = await locator.boundingBox();
  assert.ok(box, 'the element to drag is on the page');
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + (dx * square) / 2, y + (dy * square) / 2, { steps: 3 });
  await page.mouse.move(x + dx * square, y + dy * square, { steps: 3 });
  await page.mouse.up();
}

const storedForms = async () => (await engine('list_forms', { table: customers.ident })).data.map((s) => s.form);

test('a form is designed, styled, saved and renamed, and the records are shown and typed into on it', { skip: missing ?? false }, async () => {
  // Wide enough that the long drag below ends away from the designer's edge, where the sheet would scroll.
  const page = await openAppPage(browser, bridge, { width: 1440, height: 860 });
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: 'Customers' }).first().click();
  await page.locator('#grid-title', { hasText: 'Customers' }).waitFor();
  await side.getByRole('button', { name: 'Design a form…' }).click();
  const designer = page.locator('[data-form-designer]');
  await designer.getByRole('heading', { name: 'Forms of Customers' }).waitFor();

  // A style for headings, made beside the forms.
  await designer.locator('[data-new-style]').click();
  await designer.locator('[data-style-name]').fill('Big');
  await designer.locator('[data-style-size]').fill('24');
  await designer.locator('[data-style-bold]').check();
  await designer.locator('[data-save-style]').click();
  await designer.locator('[data-style-row="Big"]').waitFor();

  // Every field, one under the other; the first moved, the second made larger.
  await designer.locator('[data-new-form-name]').fill('Card');
  await designer.locator('[data-start-with-fields]').click();
  const sheet = designer.locator('[data-form-sheet]');
  await sheet.locator('[data-form-item="2"]').waitFor();
  await dragBy(page, sheet.locator('[data-form-item="0"]'), 40, 2);
  await sheet.locator('[data-form-item="1"]').click();
  await dragBy(page, sheet.locator('[data-form-item="1"] [data-resize-handle]'), 10, 3);

  // A heading at the bottom, wearing the new style.
  await designer.locator('[data-add-text]').click();
  await designer.locator('[data-form-item-settings] [data-style-select]').selectOption('Big');
  await page.screenshot({ path: join(shots, 'form-designer.png') });

  await designer.locator('[data-save-form]').click();
  await designer.locator('[data-save-form]', { hasText: 'Saved' }).waitFor();
  let [card] = await storedForms();
  assert.equal(card.name, 'Card');
  assert.deepEqual(
    card.items.map((i) => [i.item, i.at]),
    [
      ['field', { x: 43, y: 4, w: 30, h: 7 }],
      ['field', { x: 3, y: 10, w: 40, h: 10 }],
      ['field', { x: 3, y: 18, w: 60, h: 18 }],
      ['text', { x: 3, y: 37, w: 40, h: 4 }],
    ],
  );
  assert.equal(card.items[3].style_name, 'Big');

  // Renamed in the header: the stored form is renamed, not copied.
  await designer.locator('[data-form-name]').fill('Customer card');
  await designer.locator('[data-save-form]').click();
  await designer.locator('[data-save-form]', { hasText: 'Saved' }).waitFor();
  assert.deepEqual(
    (await storedForms()).map((f) => f.name),
    ['Customer card'],
  );

  // The records on the form: items where they were placed, and a value typed and saved.
  await designer.locator('[data-use-form]').click();
  const laidOut = page.locator('[data-form-laid-out="Customer card"]');
  await laidOut.waitFor();
  const canvas = await laidOut.locator('[data-form-sheet]').boundingBox();
  const moved = await laidOut.locator('[data-form-item="0"]').boundingBox();
  assert.ok(canvas && moved);
  assert.equal(Math.round((moved.x - canvas.x) / square), 43);
  assert.equal(Math.round((moved.y - canvas.y) / square), 4);
  const heading = laidOut.locator('[data-form-item="3"] [data-item-text]');
  assert.equal(await heading.textContent(), 'Heading');
  assert.equal(await heading.evaluate((el) => getComputedStyle(el).fontWeight), '700');
  await page.screenshot({ path: join(shots, 'form-view-designed.png') });

  const [name] = customers.fields.map((f) => f.ident);
  await laidOut
    .getByRole('button', { name: /^Name:/ })
    .first()
    .click();
  const box = laidOut.locator('input[aria-label="Name"]').first();
  await box.fill('Acme Ltd');
  await box.press('Enter');
  await page.getByRole('button', { name: 'Save changes' }).click();
  await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
  const rows = (await engine('query_rows', { table: customers.ident, sort: [], offset: 0, limit: 10, find: null })).data;
  const at = rows.columns.indexOf(name);
  assert.ok(rows.rows.some((r) => r.values[at]?.value === 'Acme Ltd'));
  await page.close();
});

test('dragging an item to the bottom of the designer scrolls the sheet by itself, and the item goes with it', { skip: missing ?? false }, async () => {
  const page = await openAppPage(browser, bridge, { width: 1100, height: 600 });
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: 'Customers' }).first().click();
  await page.locator('#grid-title', { hasText: 'Customers' }).waitFor();
  await side.getByRole('button', { name: 'Design a form…' }).click();
  const designer = page.locator('[data-form-designer]');
  await designer.locator('[data-new-form-name]').fill('Tall');
  await designer.locator('[data-start-with-fields]').click();
  const sheet = designer.locator('[data-form-sheet]');
  await sheet.locator('[data-form-item="2"]').waitFor();
  const scroller = designer.locator('[data-sheet-scroller]');
  const area = await scroller.boundingBox();
  const item = await sheet.locator('[data-form-item="0"]').boundingBox();
  assert.ok(area && item);
  assert.equal(await scroller.evaluate((el) => el.scrollTop), 0);
  await page.mouse.move(item.x + 10, item.y + 10);
  await page.mouse.down();
  // Held still a few pixels above the area's bottom edge, having moved down towards it.
  const bottom = area.y + area.height - 6;
  await page.mouse.move(item.x + 10, bottom, { steps: 5 });
  await page.waitForFunction(() => document.querySelector('[data-sheet-scroller]').scrollTop > 3 * 16);
  await page.mouse.up();
  // The item stayed under the pointer while the sheet scrolled under it.
  const itemNow = await sheet.locator('[data-form-item="0"]').boundingBox();
  assert.ok(Math.abs(itemNow.y + 10 - bottom) <= square, JSON.stringify({ itemNow, bottom }));
  await page.close();
});

test("a grid of one's own is made from the grid's menu, its columns put in order with the keys", { skip: missing ?? false }, async () => {
  const page = await openPage();
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: 'Customers' }).first().click();
  await page.locator('#grid-title', { hasText: 'Customers' }).waitFor();
  await page.getByRole('button', { name: /^More/ }).click();
  await page.getByRole('group', { name: 'More' }).getByRole('button', { name: 'New grid…' }).click();
  const dialog = page.locator('[data-test="grid-designer"]');
  await dialog.getByRole('heading', { name: 'New grid of Customers' }).waitFor();
  await dialog.locator('[data-grid-name]').fill('Narrow');
  await dialog.getByRole('checkbox', { name: 'Notes' }).uncheck();
  // Town before Name: Alt+Up on its tick box.
  await dialog.getByRole('checkbox', { name: 'Town' }).focus();
  await page.keyboard.press('Alt+ArrowUp');
  await dialog.getByText('Town, column 1 of 2').waitFor();
  await page.screenshot({ path: join(shots, 'grid-designer.png') });
  await dialog.locator('[data-grid-save]').click();
  await dialog.waitFor({ state: 'detached' });

  const headers = page.locator('[data-grid-sheet] [role="columnheader"] button');
  await page.waitForFunction(() => document.querySelectorAll('[data-grid-sheet] [role="columnheader"] button').length === 2);
  assert.deepEqual(
    (await headers.allTextContents()).map((h) => h.trim().split(/\s/)[0]),
    ['Town', 'Name'],
  );
  const [grid] = (await engine('list_grids', { table: customers.ident })).data.map((s) => s.grid);
  const [name, town] = customers.fields.map((f) => f.ident);
  assert.deepEqual(grid, { name: 'Narrow', columns: [{ field: town }, { field: name }] });
  await side.getByRole('button', { name: 'Narrow' }).waitFor();
  await page.close();
});

test('an app is made on the apps screen, becomes the one shown, and is exported as a template file', { skip: missing ?? false }, async () => {
  const page = await openPage();
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: 'Group tables into apps…' }).click();
  const screen = page.locator('[data-apps-screen]');
  await screen.getByRole('heading', { name: 'Apps' }).waitFor();
  await screen.locator('[data-new-app]').click();
  await screen.locator('[data-app-name]').fill('Sales');
  await screen.getByRole('checkbox', { name: 'Customers' }).check();
  await screen.locator('[data-make-app]').click();
  const sales = screen.locator('[data-app="Sales"]');
  await sales.getByText('1 table: Customers').waitFor();
  assert.deepEqual(
    (await engine('list_apps')).data.map((a) => a.name),
    ['Sales'],
  );

  const path = join(folder, 'Sales.vlkt');
  assert.equal(await queueDialogAnswers(bridge, [path]), 200);
  await sales.locator('[data-export-app]').click();
  await screen.locator('[data-exported]').waitFor();
  await page.screenshot({ path: join(shots, 'apps-screen.png') });
  const written = JSON.parse(await readFile(path, 'utf8'));
  assert.equal(written.format, 'velkora-template');
  assert.equal(written.name, 'Sales');
  assert.deepEqual(
    written.tables.map((t) => t.name),
    ['Customers'],
  );
  assert.ok(written.forms.some((f) => f.name === 'Customer card' && f.exact.items[0].field === 'Name'));
  assert.deepEqual(written.grids, [{ table: 'Customers', name: 'Narrow', columns: [{ field: 'Town' }, { field: 'Name' }] }]);
  assert.equal(written.version, 6);

  // Opening the app shows its first table, with the sidebar on that app.
  await sales.locator('[data-open-app]').click();
  await page.locator('#grid-title', { hasText: 'Customers' }).waitFor();

  // A new database built from that file: the tables, the form and the grid come back by name.
  await createDatabaseOk(bridge, { path: join(folder, 'Branch.vlk'), displayName: 'Branch' });
  await page.reload();
  await side.waitFor();
  await side.getByRole('button', { name: 'Schema' }).click();
  const gallery = page.locator('[data-template-gallery]');
  await gallery.waitFor();
  assert.equal(await queueDialogAnswers(bridge, [path]), 200);
  await gallery.locator('[data-template-from-file]').click();
  // The schema changes as the build goes on; the note comes once all of it is made.
  await page.locator('[data-template-made]', { hasText: 'Sales is ready' }).waitFor();
  await page.locator('[data-test="designer-tables"]').getByRole('button', { name: 'Customers' }).waitFor();
  await page.screenshot({ path: join(shots, 'template-built.png') });
  const [built] = (await engine('list_tables')).data;
  assert.equal(built.display_name, 'Customers');
  assert.deepEqual(
    (await engine('list_forms', { table: built.ident })).data.map((s) => s.form.name),
    ['Customer card'],
  );
  assert.deepEqual(
    (await engine('list_grids', { table: built.ident })).data.map((s) => s.grid.name),
    ['Narrow'],
  );
  assert.deepEqual(
    (await engine('list_apps')).data.map((a) => a.name),
    ['Sales'],
  );

  // Then the built-in Customer Manager beside it: it shares Customers, adds what that table lacks, and
  // gives its own form a free name.
  await page.locator('[data-templates-button]').click();
  const card = gallery.locator('[data-template-card="customers"]');
  await card.locator('[data-template-shares]', { hasText: 'Shares the “Customers” table already in this database.' }).waitFor();
  await card.locator('[data-template-use]').click();
  await page.locator('[data-template-made]', { hasText: 'Customer Manager is ready' }).waitFor();
  // The shared table is shown with the fields it gained.
  await page.locator('[data-test="designer-fields"] tr', { hasText: 'Company' }).first().waitFor();
  await page.screenshot({ path: join(shots, 'template-built-beside.png') });
  const tables = (await engine('list_tables')).data;
  assert.deepEqual(tables.map((t) => t.display_name).sort(), ['Customers', 'Interactions']);
  const [shared, interactions] = ['Customers', 'Interactions'].map((n) => tables.find((t) => t.display_name === n));
  const namesOf = async (command, table, pick) => (await engine(command, { table: table.ident })).data.map(pick).sort();
  assert.deepEqual(await namesOf('list_forms', shared, (s) => s.form.name), ['Customer card', 'Customer card 2']);
  assert.deepEqual(await namesOf('list_forms', interactions, (s) => s.form.name), ['Interaction']);
  assert.deepEqual(await namesOf('list_finds', shared, (f) => f.name), ['Active customers']);
  assert.deepEqual(await namesOf('list_finds', interactions, (f) => f.name), ['Follow-ups due']);
  assert.deepEqual(
    (await engine('list_queries')).data.map((q) => q.name),
    ['Interactions by type'],
  );
  assert.deepEqual((await engine('list_pins')).data, { reports: ['Customer list'], queries: ['Interactions by type'] });
  assert.deepEqual((await engine('list_apps')).data.map((a) => a.name).sort(), ['Customer Manager', 'Sales']);
  await page.close();
});
