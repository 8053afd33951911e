// Templates through the real loopback bridge: each of the ten built-in ones built from its card in the
// schema designer's gallery into a fresh database, the engine then holding its tables, app, forms,
// finds, reports, worksheets and pins; the gallery in German, whose template builds in German; and an
// app exported as a file and built again in another database, where its designs work and a message
// dropped on the find screen is told where it can go.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { createDatabaseOk, invokeOk, queueDialogAnswers, startLoopbackBridge } from '../lib/loopback.js';
import { engineCall, makeTable } from '../lib/customers.js';
import { designsAtWork, liveIn } from '../lib/lived-in.js';
import { dropFiles } from '../lib/messages.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';

const engine = async (command, args) => (await engineCall(bridge, command, args)).data;
const sorted = (names) => [...names].sort((a, b) => a.localeCompare(b));

before(async () => {
  if (missing) return;
  await mkdir(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-templates-'));
  bridge = await startLoopbackBridge();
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

/** Makes a new database and builds the template file at `path` into it from the gallery, failing with its note. */
async function buildFromFile(page, side, name, path, ready) {
  await createDatabaseOk(bridge, { path: join(folder, `${name}.vlk`), displayName: name });
  await page.reload();
  await side.waitFor();
  await side.getByRole('button', { name: 'Schema', exact: true }).click();
  const gallery = page.locator('[data-template-gallery]');
  await gallery.waitFor();
  assert.equal(await queueDialogAnswers(bridge, [path]), 200);
  await gallery.locator('[data-template-from-file]').click();
  await page
    .locator('[data-template-made]', { hasText: ready })
    .waitFor({ timeout: 60_000 })
    .catch(async () => {
      throw new Error(
        await page
          .locator('[data-template-problem]')
          .textContent()
          .catch(() => 'no note'),
      );
    });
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
/** @type {[string, string, string[], number, number, string, string][]} */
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
      throw new Error(
        `${key}: ${await page
          .locator('[data-template-problem]')
          .textContent()
          .catch(() => 'no note')}`,
      );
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
    await page
      .locator('[data-test="designer-tables"]')
      .getByRole('button', { name: tables.includes('Customers') ? 'Customers' : tables[0] })
      .first()
      .waitFor();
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
    assert.deepEqual(
      kind.rules[0].values.map((v) => v.value),
      ['Anruf', 'E-Mail', 'Besuch', 'Brief', 'Besprechung'],
    );
  } finally {
    await page.evaluate(() => localStorage.removeItem('velk.language'));
    await page.close();
  }
});

test(
  'an exported app comes back whole in a new database: forms opening each other, a macro, a variable box, a find, a report and a message table',
  { skip: missing ?? false },
  async () => {
    await createDatabaseOk(bridge, { path: join(folder, 'Office.vlk'), displayName: 'Office' });
    const text = { kind: 'text', max_len: null };
    const customers = (
      await makeTable(bridge, 'Customers', [
        { display_name: 'Name', field_type: text },
        { display_name: 'Email', field_type: text },
      ])
    ).table;
    const [name, email] = customers.fields.map((f) => f.ident);
    const wanted = await engine('save_variable', { table: customers.ident, ident: null, name: 'Wanted', field_type: text, starts: null });
    await engine('set_up_messages', {
      setup: {
        customers: customers.ident,
        key: '_id',
        name: 'Letters',
        join_name: 'Customer letters',
        names: {
          key: 'Customer',
          sent: 'Sent',
          from: 'From',
          to: 'To',
          cc: 'Cc',
          subject: 'Subject',
          text: 'Text',
          attachments: 'Attachments',
          message_id: 'Message id',
        },
        addresses: [{ source: 'field', field: email }],
        label: null,
        keeps_originals: false,
        form: null,
        adopt: null,
      },
    });
    const letters = (await engine('list_tables')).find((t) => t.display_name === 'Letters');
    await engine('save_app', { app: { name: 'Office', tables: [customers.ident, letters.ident] }, rename_from: null });
    await engine('save_find', {
      table: customers.ident,
      name: 'Named Ann',
      find: { requests: [{ omit: false, criteria: [{ field: name, test: 'is', value: { type: 'text', value: 'Ann' } }] }] },
    });
    const at = (y) => ({ x: 3, y, w: 30, h: 6 });
    const button = (label, form) => ({ item: 'button', label, at: at(20), steps: [{ step: 'show_form', form, grid: null }] });
    const form = (formName, items) => ({ name: formName, width: 96, items, when_opened: null, when_new: null });
    // Each form opens the other, so neither can be saved first with its button.
    await engine('save_form', {
      table: customers.ident,
      form: form('Card', [
        { item: 'field', field: name, at: at(2), label: null, label_at: 'above', style_name: null, via: null, read_only: false, label_width: 'fit' },
      ]),
      rename_from: null,
    });
    await engine('save_form', { table: customers.ident, form: form('List', [button('Card', 'Card')]), rename_from: null });
    await engine('save_form', {
      table: customers.ident,
      form: form('Card', [
        { item: 'field', field: name, at: at(2), label: null, label_at: 'above', style_name: null, via: null, read_only: false, label_width: 'fit' },
        button('List', 'List'),
        {
          item: 'text',
          text: '',
          at: at(10),
          style: 'normal',
          style_name: null,
          variable: { ident: wanted.ident, label: 'Wanted', label_at: 'above', label_width: 'fit' },
        },
      ]),
      rename_from: 'Card',
    });
    await engine('save_macro', {
      table: customers.ident,
      macro: {
        name: 'Show list',
        steps: [
          { step: 'run_find', name: 'Named Ann' },
          { step: 'show_form', form: 'List', grid: null },
        ],
      },
      rename_from: null,
    });
    await engine('save_report', {
      report: {
        name: 'Ann only',
        table: customers.ident,
        title: null,
        page: { paper: 'a4', orientation: 'portrait', margin_mm: 15 },
        layout: {
          layout: 'list',
          columns: [
            { via: null, field: name, heading: null, width: 1 },
            { via: null, field: email, heading: null, width: 1 },
          ],
          group_by: null,
          totals: [],
        },
        records: { records: 'saved', value: 'Named Ann' },
        sort: [{ field: name, descending: false }],
        parameters: [],
      },
      folder: null,
    });

    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1280, height: 900 });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(bridge.url);
    const side = page.getByRole('navigation', { name: 'Side panel' });
    // With an app there, the side panel offers to manage apps.
    await side.getByRole('button', { name: 'Manage apps…' }).click();
    const screen = page.locator('[data-apps-screen]');
    const path = join(folder, 'Office.vlkt');
    assert.equal(await queueDialogAnswers(bridge, [path]), 200);
    await screen.locator('[data-app="Office"] [data-export-app]').click();
    await screen.locator('[data-exported]').waitFor();
    const written = JSON.parse(await readFile(path, 'utf8'));
    assert.equal(written.version, 8);
    assert.deepEqual(
      written.variables.map((v) => v.name),
      ['Wanted'],
    );
    assert.deepEqual(written.finds[0].exact.requests[0].criteria[0].field, 'Name');
    assert.deepEqual(
      written.reports[0].exact.layout.columns.map((c) => c.field),
      ['Name', 'Email'],
    );
    assert.deepEqual(
      written.messages.map((m) => [m.table, m.customers, m.join, m.addresses]),
      [['Letters', 'Customers', 'Customer letters', [{ field: 'Email' }]]],
    );

    // A new database, built from the file through the gallery.
    await buildFromFile(page, side, 'Branch office', path, 'Office is ready');

    const tables = await engine('list_tables');
    const built = await engine('describe_table', { table: tables.find((t) => t.display_name === 'Customers').ident });
    const builtLetters = tables.find((t) => t.display_name === 'Letters');
    const ident = (n) => built.fields.find((f) => f.display_name === n).ident;
    const [variable] = await engine('list_variables', { table: built.ident });
    assert.equal(variable.name, 'Wanted');
    const forms = Object.fromEntries((await engine('list_forms', { table: built.ident })).map((s) => [s.form.name, s.form]));
    const buttonSteps = (f) => f.items.filter((i) => i.item === 'button').flatMap((i) => i.steps);
    assert.deepEqual(buttonSteps(forms.Card), [{ step: 'show_form', form: 'List', grid: null }]);
    assert.deepEqual(buttonSteps(forms.List), [{ step: 'show_form', form: 'Card', grid: null }]);
    assert.equal(forms.Card.items.find((i) => i.item === 'text').variable.ident, variable.ident);
    assert.equal(forms.Card.items.find((i) => i.item === 'field').field, ident('Name'));
    const [macro] = await engine('list_macros', { table: built.ident });
    assert.deepEqual(
      macro.macro.steps.map((s) => s.step),
      ['run_find', 'show_form'],
    );
    const [find] = await engine('list_finds', { table: built.ident });
    assert.equal(find.find.requests[0].criteria[0].field, ident('Name'));
    const [report] = await engine('list_reports');
    assert.deepEqual(
      report.report.layout.columns.map((c) => c.field),
      [ident('Name'), ident('Email')],
    );
    assert.deepEqual(report.report.records, { records: 'saved', value: 'Named Ann' });
    const [messages] = (await engine('list_message_tables')).tables;
    assert.deepEqual(
      [messages.table, messages.customers, messages.relationship, messages.addresses],
      [builtLetters.ident, built.ident, 'Customer letters', [{ source: 'field', field: ident('Email') }]],
    );

    // The find and report work on records of the new database.
    await engine('commit_edit', {
      table: built.ident,
      edits: ['Ann', 'Bob'].map((who) => ({ edit: 'insert', values: { [ident('Name')]: { type: 'text', value: who } } })),
    });
    assert.equal((await engine('found_ids', { table: built.ident, find: find.find })).length, 1);
    const ran = JSON.stringify(await engine('run_report', { report: report.report }));
    assert.ok(ran.includes('"Ann"') && !ran.includes('"Bob"'), ran);
    await page.screenshot({ path: join(shots, 'template-file-built.png') });

    // Its records keep messages, so a message dropped while finding is told where it can go.
    await side.getByRole('button', { name: 'Customers', exact: true }).click();
    await page.getByRole('group', { name: 'How you are looking at this' }).getByRole('button', { name: 'Find', exact: true }).click();
    const finding = page.locator('[data-find-screen][data-drop-why]');
    await finding.waitFor();
    await dropFiles(page, finding.locator('h1'), [['note.eml', Buffer.from('Subject: hello\r\n\r\nhi\r\n')]]);
    await page
      .getByRole('status')
      .filter({ hasText: 'In Find, messages can’t be added. Press Browse, then drop the message on the Messages panel.' })
      .waitFor();
    assert.deepEqual(errors, []);
    await page.close();
  },
);

test('a field of its own called "ID" comes back as that field, apart from the record number', { skip: missing ?? false }, async () => {
  await createDatabaseOk(bridge, { path: join(folder, 'Parts.vlk'), displayName: 'Parts' });
  const text = { kind: 'text', max_len: null };
  // As a table brought in from an older database often has it: a code of its own named "ID".
  const parts = await engine('create_table', {
    display_name: 'Parts',
    fields: [
      { display_name: 'ID', field_type: text },
      { display_name: 'Name', field_type: text },
    ],
  });
  const [id, name] = parts.fields.map((f) => f.ident);
  assert.equal(id, 'id');
  await engine('save_app', { app: { name: 'Stock', tables: [parts.ident] }, rename_from: null });
  await engine('save_find', {
    table: parts.ident,
    name: 'Part P-2',
    find: { requests: [{ omit: false, criteria: [{ field: id, test: 'is', value: { type: 'text', value: 'P-2' } }] }] },
  });
  await engine('save_grid', { table: parts.ident, grid: { name: 'Codes', columns: [{ field: id }, { field: name }] }, rename_from: null });

  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1280, height: 900 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(bridge.url);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: 'Manage apps…' }).click();
  const screen = page.locator('[data-apps-screen]');
  const path = join(folder, 'Stock.vlkt');
  assert.equal(await queueDialogAnswers(bridge, [path]), 200);
  await screen.locator('[data-app="Stock"] [data-export-app]').click();
  await screen.locator('[data-exported]').waitFor();
  const written = JSON.parse(await readFile(path, 'utf8'));
  assert.deepEqual(
    written.tables[0].fields.map((f) => f.name),
    ['ID', 'Name'],
  );
  assert.equal(written.finds[0].exact.requests[0].criteria[0].field, 'ID');
  assert.deepEqual(
    written.grids[0].columns.map((c) => c.field),
    ['ID', 'Name'],
  );

  await createDatabaseOk(bridge, { path: join(folder, 'Parts again.vlk'), displayName: 'Parts again' });
  await page.reload();
  await side.waitFor();
  await side.getByRole('button', { name: 'Schema', exact: true }).click();
  const gallery = page.locator('[data-template-gallery]');
  await gallery.waitFor();
  assert.equal(await queueDialogAnswers(bridge, [path]), 200);
  await gallery.locator('[data-template-from-file]').click();
  await page.locator('[data-template-made]', { hasText: 'Stock is ready' }).waitFor({ timeout: 60_000 });

  const built = await engine('describe_table', { table: (await engine('list_tables')).find((t) => t.display_name === 'Parts').ident });
  const builtId = built.fields.find((f) => f.display_name === 'ID').ident;
  const [find] = await engine('list_finds', { table: built.ident });
  assert.equal(find.find.requests[0].criteria[0].field, builtId);
  await engine('commit_edit', {
    table: built.ident,
    edits: ['P-1', 'P-2', 'P-3'].map((code) => ({ edit: 'insert', values: { [builtId]: { type: 'text', value: code } } })),
  });
  // The saved find looks at the codes, not at the record numbers.
  const found = await engine('query_rows', { table: built.ident, sort: [], offset: 0, limit: 10, find: find.find });
  assert.deepEqual(
    found.rows.map((r) => r.values[found.columns.indexOf(builtId)].value),
    ['P-2'],
  );
  assert.deepEqual(errors, []);
  await page.close();
});

test(
  'an app of a database that has lived is exported with nothing there lost, and built again with every design it holds',
  { skip: missing ?? false },
  async () => {
    const raw = (command, args) => engineCall(bridge, command, args);
    await createDatabaseOk(bridge, { path: join(folder, 'Lived.vlk'), displayName: 'Lived' });
    const lived = await liveIn(raw);
    const before = await designsAtWork(raw, lived);
    const source = (await raw('describe_table', { table: lived.sales })).data;
    const reportNames = sorted(['Sale list', 'Certificate', 'Labels', 'Letter', 'Crosstab', 'Chart']);

    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1280, height: 900 });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(bridge.url);
    const side = page.getByRole('navigation', { name: 'Side panel' });
    await side.getByRole('button', { name: 'Manage apps…' }).click();
    const screen = page.locator('[data-apps-screen]');
    const path = join(folder, 'Shop.vlkt');
    assert.equal(await queueDialogAnswers(bridge, [path]), 200);
    await screen.locator('[data-app="Shop"] [data-export-app]').click();
    await screen.locator('[data-exported]').waitFor();
    assert.deepEqual(await designsAtWork(raw, lived), before, 'the export changes nothing in the database it reads');
    const written = JSON.parse(await readFile(path, 'utf8'));
    assert.deepEqual(sorted(written.reports.map((r) => r.exact.name)), reportNames);

    await buildFromFile(page, side, 'Lived again', path, 'Shop is ready');

    // Every design comes back by name, on fields of the same names, kinds, rules and formulas.
    const tables = await engine('list_tables');
    const ident = (n) => tables.find((t) => t.display_name === n)?.ident;
    assert.deepEqual(sorted(tables.map((t) => t.display_name)), ['Mail', 'People', 'Sales']);
    const shape = (def) => def.fields.map((f) => [f.display_name, f.field_type, f.formula, f.rules, f.counts?.letters ?? null]);
    const sales = await engine('describe_table', { table: ident('Sales') });
    assert.deepEqual(shape(sales), shape(source));
    const names = async (command, key) => (await engine(command, { table: sales.ident })).map((s) => s[key]?.name ?? s.name);
    assert.deepEqual(await names('list_forms', 'form'), ['Sale card']);
    assert.deepEqual(await names('list_grids', 'grid'), ['Wide']);
    assert.deepEqual(await names('list_variables'), ['Rate']);
    assert.deepEqual(await names('list_finds'), ['Big']);
    // A template's macros are steps by name; the key a person bound one to stays with that database.
    assert.deepEqual(await names('list_macros', 'macro'), ['Double']);
    assert.deepEqual(
      (await engine('list_queries')).map((q) => q.name),
      ['By item'],
    );
    assert.deepEqual(
      (await engine('list_styles')).map((s) => s.style.name),
      ['Heading'],
    );
    assert.deepEqual(sorted((await engine('list_reports')).map((r) => r.report.name)), reportNames);
    const [messages] = (await engine('list_message_tables')).tables;
    assert.deepEqual([messages.table, messages.customers], [ident('Mail'), ident('People')]);

    // The designs work on records of the new database: the saved find finds, each report runs.
    await engine('commit_edit', {
      table: sales.ident,
      edits: [2, 5].map((qty) => ({
        edit: 'insert',
        values: { [sales.fields[0].ident]: { type: 'text', value: 'Tea' }, [sales.fields[2].ident]: { type: 'integer', value: qty } },
      })),
    });
    const [find] = await engine('list_finds', { table: sales.ident });
    assert.equal((await engine('found_ids', { table: sales.ident, find: find.find })).length, 1);
    for (const { report } of await engine('list_reports')) await engine('run_report', { report });
    assert.deepEqual(errors, []);
    await page.close();
  },
);
