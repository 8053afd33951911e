// Macros through the real loopback bridge: "Clear amount" built with the steps editor on the macros
// screen of Invoices, bound to F5 and saved; F5 listed in Browse's More menu; F5 pressed on the first
// record clears its amount, which stays cleared after the records are read again; a macro run on every
// record of a find asks with the count and ends with its sentence; renaming and deleting the macro moves
// the side panel and the key with it; a key whose step shows related records follows a relationship.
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

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
let invoices = null;

const engine = (command, args) => engineCall(bridge, command, args);
const text = (value) => ({ type: 'text', value });
const amounts = async () =>
  (await engine('query_rows', { table: invoices.ident, sort: [], offset: 0, limit: 50, find: null })).data.rows.map((r) => r.values[1]?.value ?? null);

before(async () => {
  if (missing) return;
  await mkdir(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-macros-'));
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, 'Books.vlk'), displayName: 'Books' });
  invoices = (
    await engine('create_table', {
      display_name: 'Invoices',
      fields: [
        { display_name: 'Customer', field_type: { kind: 'text' } },
        { display_name: 'Amount', field_type: { kind: 'decimal', scale: 2 } },
      ],
    })
  ).data;
  const [customer, amount] = invoices.fields.map((f) => f.ident);
  const edits = [
    ['Acme', '120.50'],
    ['Bolt', '80.00'],
    ['Core', '15.25'],
    ['Dune', '9.99'],
  ].map(([c, a]) => ({
    edit: 'insert',
    values: { [customer]: text(c), [amount]: { type: 'decimal', value: a } },
  }));
  assert.equal((await engine('commit_edit', { table: invoices.ident, edits })).response, 'committed');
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

test(
  'a macro built on the macros screen runs from its function key in Browse, on every record found, and follows a rename and a delete',
  { skip: missing ?? false },
  async () => {
    const errors = [];
    const page = await browser.context.newPage();
    page.on('pageerror', (e) => errors.push(e.message));
    await page.setViewportSize({ width: 1280, height: 900 });
    await page.goto(bridge.url);
    const side = page.getByRole('navigation', { name: 'Side panel' });
    await side.waitFor();
    await side.getByRole('button', { name: 'Invoices' }).first().click();
    await page.locator('#grid-title', { hasText: 'Invoices' }).waitFor();

    // 1. The macro, built with the steps editor and bound to F5.
    await side.getByRole('button', { name: 'Create a macro…' }).click();
    const screen = page.locator('[data-macros-screen]');
    await screen.getByRole('heading', { name: 'Macros for Invoices' }).waitFor();
    await screen.locator('[data-new-macro]').click();
    await screen.locator('[data-macro-name]').fill('Clear amount');
    await screen.locator('[data-macro-key]').selectOption('F5');
    await screen.getByText('To read the records again, press Ctrl+R').waitFor();
    const editor = screen.locator('[data-steps-editor]');
    await editor.locator('[data-add-step]').selectOption('set_field');
    await editor.locator('[data-step="set_field"] [data-step-field]').selectOption({ label: 'Amount' });
    await editor.locator('[data-step="set_field"] [data-step-formula]').fill('0');
    await editor.locator('[data-add-step]').selectOption('save_record');
    await editor.locator('[data-step="save_record"]').waitFor();
    await page.screenshot({ path: join(shots, 'macros-screen.png') });
    // On the keyboard the arrows on "Add a step" only move the choice: nothing is added without Enter.
    const steps = await editor.locator('[data-step]').count();
    await editor.locator('[data-add-step]').press('ArrowDown');
    assert.equal(await editor.locator('[data-step]').count(), steps);
    await screen.locator('[data-save-macro]').click();
    await screen.locator('[data-save-macro]', { hasText: 'Saved' }).waitFor();
    // The Save button, disabled once saved, leaves the focus on the screen's heading rather than nowhere.
    await page.waitForFunction(() => document.activeElement?.matches('[data-macros-screen] h1') ?? false);
    const [stored] = (await engine('list_macros', { table: invoices.ident })).data;
    assert.equal(stored.macro.name, 'Clear amount');
    assert.equal(stored.macro.key, 'F5');
    assert.deepEqual(
      stored.macro.steps.map((s) => s.step),
      ['set_field', 'save_record'],
    );
    await screen.locator('[data-macro-entry="Clear amount"]', { hasText: 'F5' }).waitFor();
    await side.getByRole('button', { name: 'Clear amount' }).waitFor();

    // F5 is listed in Browse's More menu.
    await side.getByRole('button', { name: 'Invoices' }).first().click();
    await page.locator('#grid-title', { hasText: 'Invoices' }).waitFor();
    await page.locator('[data-more-button]').click();
    await page.locator('[data-more-menu]').getByText('F5: Clear amount').waitFor();
    await page.screenshot({ path: join(shots, 'macros-more-menu.png') });
    await page.keyboard.press('Escape');

    // 2. F5 on the first record: its amount is 0, and it stays 0 after the records are read again.
    await page.locator('[data-grid-sheet] [role="row"]').nth(1).waitFor();
    await page.locator('body').press('F5');
    for (let tries = 0; tries < 100 && (await amounts())[0] !== '0.00' && (await amounts())[0] !== '0'; tries += 1)
      await new Promise((r) => setTimeout(r, 100));
    assert.match(String((await amounts())[0]), /^0(\.00)?$/);
    assert.deepEqual((await amounts()).slice(1), ['80.00', '15.25', '9.99']);
    await page.keyboard.press('Control+r');
    await page.locator('[data-grid-sheet]').getByText('0.00').first().waitFor();
    await page.screenshot({ path: join(shots, 'macros-f5-ran.png') });

    // 3. A macro on every record of a find of three asks with the count, runs, and ends with its sentence.
    await engine('save_macro', {
      table: invoices.ident,
      macro: { name: 'Clear all', steps: [{ step: 'for_each_record', name: 'Clear amount' }], key: 'F6' },
      rename_from: null,
    });
    const amount = invoices.fields[1].ident;
    const find = { requests: [{ criteria: [{ field: amount, test: 'more_than', value: { type: 'decimal', value: '0' } }], omit: false }] };
    assert.equal((await engine('save_find', { table: invoices.ident, name: 'Not cleared', find })).response, 'done');
    await page.reload();
    await side.getByRole('button', { name: 'Not cleared' }).click();
    await page.locator('[data-grid-sheet]').getByText('9.99').waitFor();
    await page.locator('body').press('F6');
    const question = page.locator('[data-loop-question]');
    await question.getByRole('heading', { name: 'Run “Clear amount” on all 3 records found?' }).waitFor();
    await page.screenshot({ path: join(shots, 'macros-loop-question.png') });
    await question.locator('[data-loop-go]').click();
    await page.locator('[data-press-ran]', { hasText: 'Ran “Clear amount” on all 3 records found: 3 changed.' }).waitFor();
    assert.deepEqual(
      (await amounts()).map((a) => Number(a)),
      [0, 0, 0, 0],
    );
    await page.screenshot({ path: join(shots, 'macros-loop-ran.png') });

    // 4. Renamed, the side panel and the key follow; deleted, both go.
    await side.getByRole('button', { name: 'Clear amount' }).click();
    await screen.locator('[data-macro-name]').fill('Zero the amount');
    await screen.locator('[data-save-macro]').click();
    await screen.locator('[data-save-macro]', { hasText: 'Saved' }).waitFor();
    await side.getByRole('button', { name: 'Zero the amount' }).waitFor();
    const renamed = (await engine('list_macros', { table: invoices.ident })).data.map((s) => s.macro);
    assert.deepEqual(renamed.map((m) => [m.name, m.key]).sort(), [
      ['Clear all', 'F6'],
      ['Zero the amount', 'F5'],
    ]);
    assert.equal(renamed.find((m) => m.name === 'Clear all').steps[0].name, 'Zero the amount');
    await screen.locator('[data-macro-entry="Clear all"]').click();
    await screen.locator('[data-delete-macro]').click();
    await side.getByRole('button', { name: 'Clear all' }).waitFor({ state: 'detached' });
    await screen.locator('[data-macro-entry="Zero the amount"]').click();
    await screen.locator('[data-delete-macro]').click();
    await side.getByRole('button', { name: 'Zero the amount' }).waitFor({ state: 'detached' });
    assert.deepEqual((await engine('list_macros', { table: invoices.ident })).data, []);
    await side.getByRole('button', { name: 'Invoices' }).first().click();
    await page.locator('[data-more-button]').click();
    assert.equal(await page.locator('[data-more-menu]').getByText('F5: Zero the amount').count(), 0);
    await page.screenshot({ path: join(shots, 'macros-deleted.png') });
    assert.deepEqual(errors, []);
  },
);

test('a key whose step goes to a field puts the cursor in that cell of the grid, ready for typing', { skip: missing ?? false }, async () => {
  const [, amount] = invoices.fields.map((f) => f.ident);
  await engine('save_macro', {
    table: invoices.ident,
    macro: { name: 'To the amount', steps: [{ step: 'go_to_field', field: amount }], key: 'F7' },
    rename_from: null,
  });
  const errors = [];
  const page = await openAppPage(browser, bridge, { width: 1280, height: 900, errors });
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: 'Invoices', exact: true }).click();
  await page.locator('#grid-title', { hasText: 'Invoices' }).waitFor();
  // The second record is the one worked in: its customer cell has the focus.
  const second = page.locator('[data-grid-sheet] [role="row"]').nth(2);
  await second.getByRole('button', { name: /^Customer: / }).click();
  await page.keyboard.press('Escape');
  await page.keyboard.press('F7');
  const box = second.locator('input[aria-label="Amount"]');
  await box.waitFor();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('42.00');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+s');
  await page.locator('[data-grid-sheet]').getByText('42.00').waitFor();
  await page.waitForFunction(() => !document.body.textContent?.includes('unsaved'));
  const saved = (await engine('query_rows', { table: invoices.ident, sort: [], offset: 0, limit: 50, find: null })).data.rows;
  assert.ok(
    saved.some((r) => r.values[1]?.value === '42.00'),
    JSON.stringify(saved.map((r) => r.values)),
  );
  assert.deepEqual(errors, []);
  await page.close();
});

test('a key going to the last record and into a field opens that field of the last record in the grid', { skip: missing ?? false }, async () => {
  const made = (
    await engine('create_table', {
      display_name: 'Accounts',
      fields: [
        { display_name: 'Holder', field_type: { kind: 'text' } },
        { display_name: 'Balance', field_type: { kind: 'decimal', scale: 2 } },
      ],
    })
  ).data;
  const [holder, balance] = made.fields.map((f) => f.ident);
  const edits = Array.from({ length: 87 }, (_, i) => ({
    edit: 'insert',
    values: { [holder]: text(`Holder ${i + 1}`), [balance]: { type: 'decimal', value: i === 0 ? '12345.00' : `${i}.00` } },
  }));
  assert.equal((await engine('commit_edit', { table: made.ident, edits })).response, 'committed');
  await engine('save_macro', {
    table: made.ident,
    macro: {
      name: 'Last balance',
      steps: [
        { step: 'go_to_record', which: 'last' },
        { step: 'go_to_field', field: balance },
      ],
      key: 'F6',
    },
    rename_from: null,
  });
  const errors = [];
  const page = await openAppPage(browser, bridge, { width: 1280, height: 900, errors });
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Accounts', exact: true }).click();
  await page.locator('#grid-title', { hasText: 'Accounts' }).waitFor();
  await page.getByRole('button', { name: 'Holder: Holder 1', exact: true }).click();
  await page.keyboard.press('Escape');
  await page.keyboard.press('F6');
  // The balance box opens in the last record's row, which is scrolled into view.
  const last = page.locator('[data-grid-sheet] [role="row"]').filter({ has: page.getByRole('button', { name: 'Holder: Holder 87', exact: true }) });
  await last.locator('input[aria-label="Balance"]').waitFor();
  assert.equal(await page.locator('[data-grid-sheet] input[aria-label="Balance"]').count(), 1);
  await page.screenshot({ path: join(shots, 'macros-last-record-field.png') });
  await page.keyboard.press('Control+a');
  await page.keyboard.type('777');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+s');
  await page.waitForFunction(() => !document.body.textContent?.includes('unsaved'));
  const rows = (await engine('query_rows', { table: made.ident, sort: [], offset: 0, limit: 100, find: null })).data.rows;
  const balanceOf = (n) => rows.find((r) => r.values[0]?.value === `Holder ${n}`)?.values[1]?.value;
  assert.equal(balanceOf(87), '777.00');
  assert.equal(balanceOf(1), '12345.00');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a step shows the records related to the one on screen', { skip: missing ?? false }, async () => {
  const customers = (await makeTable(bridge, 'Customers', ['Name'], ['Acme', 'Bolt'])).table;
  const [name] = customers.fields.map((f) => f.ident);
  await engine('save_relationship', {
    relationship: {
      name: 'Invoices of customer',
      from: { table: customers.ident, fields: [name] },
      to: { table: invoices.ident, fields: [invoices.fields[0].ident] },
    },
  });
  await engine('commit_edit', {
    table: invoices.ident,
    edits: [{ edit: 'insert', values: { [invoices.fields[0].ident]: text('Acme'), [invoices.fields[1].ident]: { type: 'decimal', value: '5.00' } } }],
  });
  await engine('save_macro', {
    table: customers.ident,
    macro: { name: 'Their invoices', steps: [{ step: 'show_related', relationship: 'Invoices of customer', form: null }], key: 'F8' },
    rename_from: null,
  });
  const errors = [];
  const page = await openAppPage(browser, bridge, { width: 1280, height: 900, errors });
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: 'Customers', exact: true }).click();
  await page.locator('#grid-title', { hasText: 'Customers' }).waitFor();
  // The first customer, Acme, the record the grid starts on, has two invoices.
  await page.locator('[data-grid-sheet] [role="row"]').nth(2).waitFor();
  await page.locator('body').press('F8');
  await page.locator('#grid-title', { hasText: 'Invoices' }).waitFor();
  const rows = page.locator('[data-grid-sheet] [role="row"]');
  await rows.nth(2).waitFor();
  assert.equal(await rows.count(), 3);
  await page.getByText('5.00').first().waitFor();
  await page.getByText('related to “Acme” through “Invoices of customer”').waitFor();
  await page.screenshot({ path: join(shots, 'macros-show-related.png') });
  assert.deepEqual(errors, []);
  await page.close();
});

test(
  'a key whose steps find records and preview a report, or save it as a web page, covers the records found, and the preview opens on its first page',
  { skip: missing ?? false },
  async () => {
    const made = (
      await engine('create_table', {
        display_name: 'Members',
        fields: [
          { display_name: 'Member', field_type: { kind: 'text' } },
          { display_name: 'Town', field_type: { kind: 'text' } },
        ],
      })
    ).data;
    const [member, town] = made.fields.map((f) => f.ident);
    // Enough records that the whole list runs over several screens: a preview scrolled to its foot shows no title.
    const edits = Array.from({ length: 120 }, (_, i) => ({
      edit: 'insert',
      values: { [member]: text(`Member ${i + 1}`), [town]: text(i % 10 === 0 ? 'Moss' : 'Hamar') },
    }));
    assert.equal((await engine('commit_edit', { table: made.ident, edits })).response, 'committed');
    const find = { requests: [{ criteria: [{ field: town, test: 'is', value: text('Moss') }], omit: false }] };
    assert.equal((await engine('save_find', { table: made.ident, name: 'In Moss', find })).response, 'done');
    const report = (name, cover) => ({
      name,
      table: made.ident,
      title: name,
      page: { paper: 'a4', orientation: 'portrait', margin_mm: 15 },
      layout: { layout: 'list', columns: [{ field: member }, { field: town }], group_by: null, totals: [] },
      records: { records: 'all' },
      found_set: cover === 'found',
      every_record: cover === 'every',
      sort: [],
      parameters: [],
      text_pt: null,
      web_template: null,
    });
    for (const [name, cover] of [
      ['Members found', 'found'],
      ['Every member', 'every'],
    ]) {
      const saved = await engine('save_report', { report: report(name, cover) });
      assert.equal(saved.response, 'report', JSON.stringify(saved));
    }
    for (const [name, key, steps] of [
      [
        'Moss list',
        'F7',
        [
          { step: 'run_find', name: 'In Moss' },
          { step: 'preview_report', name: 'Members found' },
        ],
      ],
      ['Found list', 'F8', [{ step: 'preview_report', name: 'Members found' }]],
      ['Whole list', 'F9', [{ step: 'preview_report', name: 'Every member' }]],
      [
        'Moss page',
        'F10',
        [
          { step: 'run_find', name: 'In Moss' },
          { step: 'export_records', web_page: { report: 'Members found', path: 'moss.html' } },
        ],
      ],
    ])
      await engine('save_macro', { table: made.ident, macro: { name, steps, key }, rename_from: null });

    const errors = [];
    const page = await openAppPage(browser, bridge, { width: 1000, height: 700, errors });
    const side = page.getByRole('navigation', { name: 'Side panel' });
    const screen = page.locator('[data-reports-screen]');
    const rows = () => screen.locator('[data-report-pages] tr[data-row]').count();
    /** Presses the key in Browse of Members and answers how many records the preview lists, once it is drawn. */
    const press = async (key, title) => {
      await side.getByRole('button', { name: 'Members', exact: true }).click();
      await page.locator('#grid-title', { hasText: 'Members' }).waitFor();
      await page.locator('[data-grid-sheet]').getByText('Member 1', { exact: true }).first().waitFor();
      await page.locator('body').press(key);
      await screen.locator('[data-report-pages]').getByRole('heading', { name: title }).waitFor();
      await page.waitForTimeout(500);
      return rows();
    };
    /** Whether the report's own title stands in the view, as it does on a preview opened on its first page. */
    const titleInView = (title) =>
      screen
        .locator('[data-report-pages]')
        .getByRole('heading', { name: title })
        .evaluate((el) => {
          const box = el.getBoundingClientRect();
          return box.top >= 0 && box.bottom <= window.innerHeight;
        });

    // 1. A find, then the preview: the report covers the 12 records found, and opens on its first page (on this
    // narrow window the settings stand above the pages), the focus off the report's name.
    assert.equal(await press('F7', 'Members found'), 12);
    await screen.getByText('12 records found in Browse', { exact: false }).waitFor();
    await page.screenshot({ path: join(shots, 'macros-preview-found.png') });
    assert.equal(await titleInView('Members found'), true, 'the preview opens on its first page');
    assert.equal(await page.evaluate(() => document.activeElement?.matches('[data-report-name]')), false);
    // Keys typed next rename nothing.
    await page.keyboard.type('xyz');
    assert.equal(await screen.locator('[data-report-name]').inputValue(), 'Members found');
    // 2. The find run by hand in Browse, then a key that only previews: the same records.
    await side.getByRole('button', { name: 'In Moss' }).click();
    await page.locator('[data-grid-sheet]').getByText('Member 11', { exact: true }).waitFor();
    await page.locator('body').press('F8');
    await screen.locator('[data-report-pages]').getByRole('heading', { name: 'Members found' }).waitFor();
    await page.waitForTimeout(500);
    assert.equal(await rows(), 12);
    assert.equal(await titleInView('Members found'), true);
    // 3. A report that covers every record, whatever Browse found, lists all of them, from its top too.
    await side.getByRole('button', { name: 'In Moss' }).click();
    await page.locator('[data-grid-sheet]').getByText('Member 11', { exact: true }).waitFor();
    await page.locator('body').press('F9');
    await screen.locator('[data-report-pages]').getByRole('heading', { name: 'Every member' }).waitFor();
    await page.waitForTimeout(500);
    assert.equal(await rows(), 120);
    assert.equal(await titleInView('Every member'), true);
    // Opened from the list to be designed, a report still puts the focus on its name, and the view stays where the
    // person scrolls it when a change runs it again.
    await screen.getByRole('button', { name: 'Close', exact: true }).click();
    await side.getByRole('button', { name: 'Members found', exact: true }).click();
    await page.waitForFunction(() => document.activeElement?.matches('[data-report-name]') ?? false);
    await page.locator('[data-main-pane]').evaluate((el) => (el.scrollTop = 0));
    await screen.locator('[data-report-heading]').fill('Members, found');
    await screen.locator('[data-report-pages]').getByRole('heading', { name: 'Members, found' }).waitFor();
    await page.waitForTimeout(300);
    assert.equal(await page.locator('[data-main-pane]').evaluate((el) => el.scrollTop), 0);
    // 4. Saved as a web page by a step after a find, the report holds the records found, as its preview does.
    const webPage = join(bridge.home, 'moss.html');
    assert.equal(await queueDialogAnswers(bridge, [webPage]), 200);
    await side.getByRole('button', { name: 'Members', exact: true }).click();
    await page.locator('#grid-title', { hasText: 'Members' }).waitFor();
    await page.locator('[data-grid-sheet]').getByText('Member 1', { exact: true }).first().waitFor();
    await page.locator('body').press('F10');
    await page.locator('[data-grid-sheet]').getByText('Member 11', { exact: true }).waitFor();
    let html = '';
    for (let tries = 0; tries < 100 && !html.includes('</html>'); tries++) {
      html = await readFile(webPage, 'utf8').catch(() => '');
      if (!html.includes('</html>')) await page.waitForTimeout(100);
    }
    assert.ok(html.includes('>Member 11<'), html.slice(0, 400));
    assert.ok(!html.includes('>Member 2<'), 'a record not found is not on the page');
    assert.deepEqual(errors, []);
    await page.close();
  },
);
