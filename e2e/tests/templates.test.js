// The built-in templates through the real loopback bridge: each of the ten built from its card in the
// schema designer's gallery into a fresh database, the engine then holding its tables, app, forms,
// finds, reports, worksheets and pins; and the gallery in German, whose template builds in German.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startBrowser } from '../lib/browser.js';
import { createDatabaseOk, invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';

const engine = async (command, args) => (await invokeOk(bridge, 'execute', { command: { command, args } })).data;
const sorted = (names) => [...names].sort((a, b) => a.localeCompare(b));

before(async () => {
  if (missing) return;
  await mkdir(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-templates-'));
  bridge = await startLoopbackBridge();
  browser = await startBrowser();
  await servePageFolder(browser.context, bridge.origin);
});

after(async () => {
  try {
    await browser?.close();
  } finally {
    await bridge?.stop();
    if (folder) await rm(folder, { recursive: true, force: true });
  }
});

/** A new empty database, and the page on its schema screen, where the gallery opens by itself. */
async function freshGallery(page, name, schemaButton = 'Schema') {
  await createDatabaseOk(bridge, { path: join(folder, `${name}.vlk`), displayName: name });
  await page.goto(bridge.url);
  const side = page.locator('nav').first();
  await side.waitFor();
  await side.getByRole('button', { name: schemaButton, exact: true }).click();
  const gallery = page.locator('[data-template-gallery]');
  await gallery.locator('[data-template-card]').first().waitFor();
  return gallery;
}

/** What the engine holds after a build, by name. */
async function held() {
  const tables = await engine('list_tables');
  const forms = [];
  const finds = [];
  for (const table of tables) {
    forms.push(...(await engine('list_forms', { table: table.ident })).map((s) => s.form.name));
    finds.push(...(await engine('list_finds', { table: table.ident })).map((f) => f.name));
  }
  return {
    tables: sorted(tables.map((t) => t.display_name)),
    apps: (await engine('list_apps')).map((a) => a.name),
    forms: sorted(forms),
    finds: sorted(finds),
    reports: sorted((await engine('list_reports')).map((r) => r.report.name)),
    queries: sorted((await engine('list_queries')).map((q) => q.name)),
    pins: await engine('list_pins'),
  };
}

// The ten templates with the tables, forms and first report and worksheet each must leave behind.
const builtIn = [
  ['customers', 'Customer Manager', ['Customers', 'Interactions'], 2, 2, 'Customer list', 'Interactions by type'],
  ['inventory', 'Inventory', ['Items', 'Movements'], 2, 2, 'Stock on hand', 'Movements by reason'],
  ['jobs', 'Job / Work Order Manager', ['Customers', 'Job lines', 'Jobs'], 3, 2, 'Job board', 'Jobs by status'],
  ['membership', 'Membership Manager', ['Members', 'Payments'], 2, 2, 'Membership list', 'Members by type'],
  ['crm', 'Contacts / CRM', ['Activities', 'Contacts', 'Deals'], 3, 2, 'Pipeline', 'Contacts by stage'],
  ['assets', 'Asset Tracker', ['Assets', 'Maintenance'], 2, 2, 'Asset register', 'Assets by condition'],
  ['property', 'Property Manager', ['Properties', 'Rent payments', 'Repairs', 'Tenants'], 3, 3, 'Portfolio', 'Properties by status'],
  ['sales', 'Sales / Orders', ['Customers', 'Order lines', 'Orders'], 2, 2, 'Orders by status', 'Order count by status'],
  ['parts', 'Parts Catalog', ['Parts', 'Supplier parts', 'Suppliers'], 2, 2, 'Parts list', 'Stock by category'],
  ['donors', 'Donor / Nonprofit Manager', ['Campaigns', 'Donations', 'Donors'], 3, 3, 'Thank-you list', 'Giving by method'],
];

test('each built-in template builds from its card into a fresh database', { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1280, height: 900 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  for (const [key, name, tables, forms, reports, pinnedReport, pinnedQuery] of builtIn) {
    const gallery = await freshGallery(page, key);
    const card = gallery.locator(`[data-template-card="${key}"]`);
    assert.equal(await card.locator('h3').textContent(), name);
    if (key === 'customers') {
      await gallery.locator('h2').scrollIntoViewIfNeeded();
      await page.screenshot({ path: join(shots, 'template-gallery.png') });
    }
    await card.locator('[data-template-use]').click();
    const made = page.locator('[data-template-made]');
    await made.waitFor({ timeout: 60_000 }).catch(async () => {
      throw new Error(`${key}: ${await page.locator('[data-template-problem]').textContent().catch(() => 'no note')}`);
    });
    assert.match(await made.textContent(), new RegExp(`^${name.replace(/[/]/g, '\\/')} is ready`));
    const there = await held();
    assert.deepEqual(there.tables, tables, key);
    assert.deepEqual(there.apps, [name], key);
    assert.equal(there.forms.length, forms, key);
    assert.equal(there.finds.length, 2, key);
    assert.equal(there.reports.length, reports, key);
    assert.equal(there.queries.length, 1, key);
    assert.deepEqual(there.pins, { reports: [pinnedReport], queries: [pinnedQuery] }, key);
    await page.locator('[data-test="designer-tables"]').getByRole('button', { name: tables.includes('Customers') ? 'Customers' : tables[0] }).first().waitFor();
    if (key === 'sales') await page.screenshot({ path: join(shots, 'template-built-sales.png') });
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('in German the gallery and what it builds speak German', { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1280, height: 900 });
  await createDatabaseOk(bridge, { path: join(folder, 'Kunden.vlk'), displayName: 'Kunden' });
  await page.goto(bridge.url);
  const side = page.locator('nav').first();
  await side.getByRole('button', { name: 'General', exact: true }).click();
  await page.locator('[data-test="language-picker"]').selectOption('de');
  try {
    await side.getByRole('button', { name: 'Aufbau', exact: true }).click();
    const gallery = page.locator('[data-template-gallery]');
    const card = gallery.locator('[data-template-card="customers"]');
    assert.equal(await card.locator('h3').textContent(), 'Kundenverwaltung');
    await card.getByText('Tabellen: Kunden, Kundenkontakte').waitFor();
    await gallery.locator('[data-template-card="inventory"]').getByText('Tabellen: Artikel, Lagerbewegungen').waitFor();
    await gallery.locator('h2').scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'template-gallery-de.png') });
    await card.getByRole('button', { name: 'Diese Vorlage verwenden' }).click();
    await page.locator('[data-template-made]', { hasText: 'Kundenverwaltung ist bereit' }).waitFor({ timeout: 60_000 });
    await page.screenshot({ path: join(shots, 'template-built-de.png') });

    const there = await held();
    assert.deepEqual(there.tables, ['Kunden', 'Kundenkontakte']);
    assert.deepEqual(there.apps, ['Kundenverwaltung']);
    assert.deepEqual(there.forms, ['Kundenkarte', 'Kundenkontakt']);
    assert.deepEqual(there.finds, ['Aktive Kunden', 'Fällige Wiedervorlagen']);
    assert.deepEqual(there.pins, { reports: ['Kundenliste'], queries: ['Kundenkontakte nach Art'] });
    // The choices are German too, so the find on them still finds.
    const contacts = (await engine('list_tables')).find((t) => t.display_name === 'Kundenkontakte');
    const kind = (await engine('describe_table', { table: contacts.ident })).fields.find((f) => f.display_name === 'Art');
    assert.deepEqual(kind.rules[0].values.map((v) => v.value), ['Anruf', 'E-Mail', 'Besuch', 'Brief', 'Besprechung']);
  } finally {
    await page.evaluate(() => localStorage.removeItem('velk.language'));
    await page.close();
  }
});
