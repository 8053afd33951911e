// Reports through the real loopback bridge, on a Sales table: a list designed from the side panel,
// grouped by region with the sum of Amount, redrawn after each change; saved in a folder and pinned,
// its card on Home; Browse's find of North previewed; the pages printed to PDF and saved as a web page
// through the dialog queue; labels on an A4 sheet and a letter filled from each customer.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, openAppPage, startBrowser } from '../lib/browser.js';
import { createDatabaseOk, queueDialogAnswers, startLoopbackBridge } from '../lib/loopback.js';
import { engineCall } from '../lib/customers.js';
import { servePageFolder } from '../lib/page-folder.js';
import { regionSales, startListOf } from '../lib/sales.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
let sales = null;

const engine = (command, args) => engineCall(bridge, command, args);
const text = (value) => ({ type: 'text', value });

before(async () => {
  if (missing) return;
  await mkdir(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-reports-'));
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, 'Shop.vlk'), displayName: 'Shop' });
  ({ sales } = await regionSales(engine, [
    ['North', 'Ann', '50.00'],
    ['North', 'Bo', '20.00'],
    ['South', 'Cy', '50.00'],
  ]));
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

const openPage = (errors) => openAppPage(browser, bridge, { width: 1280, height: 900, errors });

/** The page opened on a table's reports screen, reached from the side panel as a person does. */
async function openReportsOf(errors, table) {
  const page = await openPage(errors);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: table, exact: true }).click();
  await page.getByRole('heading', { level: 1, name: table }).waitFor();
  await side.getByRole('button', { name: 'Design a report…' }).click();
  return { page, side, screen: page.locator('[data-reports-screen]') };
}

/** How many report runs the page has sent so far. */
const runsSent = (page) => page.evaluate(() => globalThis.__reportRuns ?? 0);

test('a list grouped by region is designed, saved, pinned, previewed on a find, printed and saved as a web page', { skip: missing ?? false }, async () => {
  const errors = [];
  const page = await openPage(errors);
  // Count the run requests the page sends, to see that the sheet is redrawn after each change.
  await page.route(`${bridge.origin}/invoke/execute`, async (route) => {
    const body = route.request().postDataJSON();
    if (body?.command?.command === 'run_report')
      await page.evaluate(() => (globalThis.__reportRuns = (globalThis.__reportRuns ?? 0) + 1)).catch(() => undefined);
    await route.continue();
  });

  // 1. A list from the side panel, grouped by region, summing Amount.
  const { side, screen, pages } = await startListOf(page, 'Sales', 'By region');
  await screen.locator('[data-report-heading]').fill('Sales by region');
  await pages.getByRole('heading', { name: 'Sales by region' }).waitFor();
  let before = await runsSent(page);
  await screen.locator('[data-group-by]').selectOption({ label: 'Region' });
  await pages.locator('tbody[data-group]').nth(1).waitFor();
  assert.ok((await runsSent(page)) > before, 'grouping runs the report again');
  before = await runsSent(page);
  await screen.locator('[data-total-field]').selectOption({ label: 'Amount' });
  await screen.locator('[data-total-summary]').selectOption('sum');
  await screen.locator('[data-add-total]').click();
  await pages.locator('[data-report-totals]', { hasText: 'Total of Amount: 120.00' }).waitFor();
  assert.ok((await runsSent(page)) > before, 'a new total runs the report again');
  assert.deepEqual(
    await pages
      .locator('[data-group-totals]')
      .allTextContents()
      .then((t) => t.map((s) => s.trim())),
    ['Total of Amount: 70.00', 'Total of Amount: 50.00'],
  );

  // 2. Saved in the folder Monthly, pinned, and shown on Home with its total.
  await screen.locator('[data-report-folder]').fill('Monthly');
  await screen.locator('[data-report-folder]').press('Tab');
  await screen.locator('[data-save-report]').click();
  await screen.locator('[data-save-report]', { hasText: 'Saved' }).waitFor();
  // The Save button, disabled once saved, leaves the focus on the screen's heading rather than nowhere.
  await page.waitForFunction(() => document.activeElement?.matches('[data-reports-screen] h1') ?? false);
  const stored = (await engine('list_reports')).data;
  assert.deepEqual(
    stored.map((s) => [s.report.name, s.folder, s.report.title]),
    [['By region', 'Monthly', 'Sales by region']],
  );
  await page.screenshot({ path: join(shots, 'report-designer.png') });

  // 4. Printed to PDF: one A4 page holding the title.
  const pdf = join(folder, 'by-region.pdf');
  await page.emulateMedia({ media: 'print' });
  await writeFile(pdf, await page.pdf({ preferCSSPageSize: true }));
  await page.emulateMedia({ media: 'screen' });
  const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
  assert.match(info, /^Pages:\s+1$/m);
  const [, w, h] = /^Page size:\s+([\d.]+) x ([\d.]+) pts/m.exec(info) ?? [];
  assert.ok(Math.abs(Number(w) - 595.28) < 1 && Math.abs(Number(h) - 841.89) < 1, `an A4 page, not ${w} × ${h}`);
  const printed = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
  assert.ok(printed.includes('Sales by region'), printed);
  assert.ok(printed.includes('Total of Amount: 120.00'));
  assert.ok(!printed.includes('Design a report'), 'the side panel does not print');
  execFileSync('pdftoppm', ['-png', '-r', '50', '-singlefile', pdf, join(shots, 'report-printed')]);

  // 5. Saved as a web page through the dialog queue.
  const webPage = join(bridge.home, 'Sales by region.html');
  assert.equal(await queueDialogAnswers(bridge, [webPage]), 200);
  await screen.locator('[data-save-web-page]').click();
  await screen.locator('[data-web-page-saved]').waitFor();
  const html = await readFile(webPage, 'utf8');
  assert.ok(html.includes('Sales by region') && html.includes('120.00'));

  await screen.getByRole('button', { name: 'Close', exact: true }).click();
  await screen.locator('[data-report-entry="By region"]').waitFor();
  // The report just closed takes the focus in the list.
  await page.waitForFunction(() => document.activeElement?.matches('[data-report-entry="By region"] button') ?? false);
  await screen.locator('[data-pin="By region"]').click();
  await screen.locator('[data-pin="By region"]', { hasText: 'Pinned' }).waitFor();
  assert.deepEqual((await engine('list_pins')).data.reports, ['By region']);
  await page.keyboard.press('Control+h');
  const card = page.locator('[data-home-card="By region"]');
  await card.locator('[data-report-totals]', { hasText: '120.00' }).waitFor();
  await page.screenshot({ path: join(shots, 'home-board.png') });

  // 3. Browse finds North, and the preview shows only North's records.
  await side.getByRole('button', { name: 'Sales', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Sales' }).waitFor();
  await page.getByRole('group', { name: 'How you are looking at this' }).getByRole('button', { name: 'Find', exact: true }).click();
  const criterion = page.locator('[data-find-request="0"] [data-find-criterion]').first();
  await criterion.locator('select').first().selectOption({ label: 'Region' });
  await criterion.locator('[data-find-test]').selectOption('is');
  await criterion.locator('[data-find-value]').fill('North');
  await page.locator('[data-find-run]').click();
  await page.locator('[data-grid-sheet]').waitFor();
  await page.getByRole('group', { name: 'How you are looking at this' }).getByRole('button', { name: 'Preview', exact: true }).click();
  const preview = page.locator('[data-preview-screen]');
  await preview.locator('[data-list] [data-row]').first().waitFor();
  const shown = await preview.locator('[data-list] [data-row]').allTextContents();
  assert.equal(shown.length, 2, shown.join(' | '));
  assert.ok(
    shown.every((row) => row.includes('North')),
    shown.join(' | '),
  );
  await page.screenshot({ path: join(shots, 'report-preview.png') });

  assert.deepEqual(errors, []);
});

test('labels on an A4 sheet and a letter filled from each customer', { skip: missing ?? false }, async () => {
  const errors = [];
  const { page, screen } = await openReportsOf(errors, 'Sales');

  await screen.locator('[data-new-report-name]').fill('Address labels');
  await screen.locator('[data-new-report-kind]').selectOption('labels');
  await screen.locator('[data-start-report]').click();
  await screen.locator('[data-report-pages] [data-label]').nth(2).waitFor();
  await screen.locator('[data-preset]').selectOption('a4x3x7');
  await page
    .waitForFunction(
      () => /** @type {HTMLElement | null} */ (document.querySelector('[data-report-pages] [data-report-page]'))?.style.width === '210mm',
      null,
      { timeout: 5000 },
    )
    .catch(async (e) => {
      console.log('sheet style:', await page.evaluate(() => document.querySelector('[data-report-pages] [data-report-page]')?.getAttribute('style')));
      await page.screenshot({ path: join(shots, 'report-labels-failed.png') });
      throw e;
    });
  const labels = screen.locator('[data-report-pages] [data-label]');
  assert.equal(await labels.count(), 3);
  assert.equal(await labels.nth(1).evaluate((el) => [el.style.left, el.style.top].join(' ')), '73.2mm 15.1mm');

  await screen.locator('[data-save-report]').click();
  await screen.locator('[data-save-report]', { hasText: 'Saved' }).waitFor();
  await screen.getByRole('button', { name: 'Close', exact: true }).click();
  await screen.locator('[data-new-report-name]').fill('Thank you');
  await screen.locator('[data-new-report-kind]').selectOption('letter');
  await screen.locator('[data-start-report]').click();
  const customer = sales.fields[1].ident;
  // The wording names the field as the person sees it; a name of no field is pointed out and prints as written.
  assert.match(await screen.locator('[data-wording]').inputValue(), /^Dear \{Region\},/);
  await screen.locator('[data-wording]').fill('Dear {Customer},\nthank you for your custom. {nosuchfield}');
  await screen.locator('[data-unknown-placeholders]', { hasText: '{nosuchfield}' }).waitFor();
  await screen.locator('[data-wording]').fill('Dear {Customer},\nthank you for your custom.');
  await screen.locator('[data-unknown-placeholders]').waitFor({ state: 'detached' });
  await page.waitForFunction(
    () => document.querySelectorAll('[data-letter]').length === 3 && document.querySelector('[data-letter]')?.textContent?.startsWith('Dear Ann,'),
  );
  const letters = await screen.locator('[data-letter]').allTextContents();
  assert.deepEqual(
    letters.map((l) => l.split('\n')[0]),
    ['Dear Ann,', 'Dear Bo,', 'Dear Cy,'],
  );
  // Kept by the field's ident, so a renamed field still fills it.
  await screen.locator('[data-save-report]').click();
  await screen.locator('[data-save-report]', { hasText: 'Saved' }).waitFor();
  const letter = (await engine('list_reports')).data.find((r) => r.report.name === 'Thank you');
  assert.equal(letter.report.layout.text, `Dear {${customer}},\nthank you for your custom.`);
  await page.screenshot({ path: join(shots, 'report-letter.png') });
  assert.deepEqual(errors, []);
});

test("a certificate's form is designed in the form designer and goes back into the report", { skip: missing ?? false }, async () => {
  const errors = [];
  const { page, screen } = await openReportsOf(errors, 'Sales');
  await screen.locator('[data-new-report-name]').fill('Award');
  await screen.locator('[data-new-report-kind]').selectOption('certificate');
  await screen.locator('[data-start-report]').click();
  await screen.getByRole('button', { name: 'Open the form designer' }).click();

  // The designer works on the certificate's own form, named after the report, with the table's fields only.
  const designer = page.locator('[data-form-designer]');
  await designer.locator('[data-certificate-of]', { hasText: 'The layout of the certificate “Award”' }).waitFor();
  await designer.locator(`[data-palette-field="${sales.fields[1].ident}"]`).getByRole('button').last().click();
  await designer.locator('[data-add-text]').click();
  await designer.locator('[data-text-words]').fill('Well done');
  await page.screenshot({ path: join(shots, 'certificate-designer.png') });
  await designer.locator('[data-save-form]').click();

  // Back on the report: each record's sheet shows the words and its customer; saved, the report holds the form.
  await designer.locator('[data-back-to-report]').click();
  const sheets = screen.locator('[data-report-pages] [data-certificate]');
  await page.waitForFunction(
    () => [...document.querySelectorAll('[data-report-pages] [data-certificate]')].filter((s) => s.textContent?.includes('Well done')).length === 3,
  );
  assert.match((await sheets.allTextContents()).join('|'), /Ann.*Bo.*Cy|Cy.*Bo.*Ann/s);
  await page.screenshot({ path: join(shots, 'certificate-report.png') });
  await screen.locator('[data-save-report]').click();
  await screen.locator('[data-save-report]', { hasText: 'Saved' }).waitFor();
  const stored = (await engine('list_reports')).data.find((r) => (r.report ?? r).name === 'Award');
  const layout = (stored.report ?? stored).layout;
  assert.equal(layout.layout, 'certificate');
  const items = layout.form.items.map((i) => [i.item, i.field ?? i.text]);
  assert.ok(
    items.some(([k, v]) => k === 'text' && v === 'Well done'),
    JSON.stringify(items),
  );
  assert.ok(
    items.some(([k, v]) => k === 'field' && v === sales.fields[1].ident),
    JSON.stringify(items),
  );
  // The certificate's form is not one of the table's forms.
  assert.deepEqual(
    (await engine('list_forms', { table: sales.ident })).data.map((s) => s.form.name).filter((n) => n === 'Award'),
    [],
  );
  assert.deepEqual(errors, []);
});

test('a certificate wears its named styles in the preview and the PDF', { skip: missing ?? false }, async () => {
  const errors = [];
  const [, customer] = sales.fields.map((f) => f.ident);
  await engine('save_style', { style: { name: 'Big blue', size_pt: 20, bold: true, italic: false, align: 'left', color: '#1d4ed8' } });
  const at = (y) => ({ x: 4, y, w: 100, h: 8 });
  const form = {
    name: 'Honour',
    width: 110,
    items: [
      { item: 'text', text: 'Honoured', at: at(2), style: 'normal', style_name: 'Big blue' },
      { item: 'field', field: customer, at: at(14), label_at: 'hidden', label_width: 'fit', label: null, via: null, read_only: false, style_name: 'Big blue' },
      { item: 'text', text: 'Plainly said', at: at(26), style: 'normal', style_name: null },
    ],
    when_opened: null,
    when_new: null,
  };
  const report = {
    name: 'Honour',
    table: sales.ident,
    title: null,
    page: { paper: 'a4', orientation: 'landscape', margin_mm: 15 },
    layout: { layout: 'certificate', form },
    records: { records: 'all' },
    found_set: false,
    every_record: true,
    sort: [],
    parameters: [],
    text_pt: null,
    web_template: null,
  };
  await engine('save_report', { report });
  const { page, screen } = await openReportsOf(errors, 'Sales');
  await screen.locator('[data-report-entry="Honour"]').getByRole('button', { name: 'Honour', exact: true }).click();
  const sheet = screen.locator('[data-report-pages] [data-certificate]').first();
  await sheet.getByText('Honoured').waitFor();
  const looks = (locator) =>
    locator.evaluate((el) => {
      const s = getComputedStyle(el);
      return [s.fontSize, s.fontWeight, s.color];
    });
  // 20 pt is 26.67 px; the style's blue is rgb(29, 78, 216).
  await page.waitForFunction(() => getComputedStyle(document.querySelector('[data-report-pages] [data-certificate] [data-item-text]')).fontWeight === '700');
  const styled = ['26.6667px', '700', 'rgb(29, 78, 216)'];
  assert.deepEqual(await looks(sheet.getByText('Honoured')), styled);
  assert.deepEqual(await looks(sheet.getByText('Ann', { exact: true })), styled);
  const plain = await looks(sheet.getByText('Plainly said'));
  assert.notDeepEqual(plain, styled);
  await page.screenshot({ path: join(shots, 'certificate-styled.png') });

  // Printed, the styled words are in a bold face and stand taller than the plain ones.
  const pdf = join(folder, 'honour.pdf');
  await page.emulateMedia({ media: 'print' });
  await writeFile(pdf, await page.pdf({ preferCSSPageSize: true }));
  await page.emulateMedia({ media: 'screen' });
  assert.match(execFileSync('pdffonts', [pdf], { encoding: 'utf8' }), /bold/i);
  const boxes = execFileSync('pdftotext', ['-bbox', '-f', '1', '-l', '1', pdf, '-'], { encoding: 'utf8' });
  const height = (word) => {
    const m = new RegExp(`yMin="([\\d.]+)" xMax="[\\d.]+" yMax="([\\d.]+)">${word}<`).exec(boxes);
    assert.ok(m, `${word} is printed: ${boxes}`);
    return Number(m[2]) - Number(m[1]);
  };
  assert.ok(height('Honoured') > 1.5 * height('Plainly'), boxes);
  assert.ok(height('Ann') > 1.5 * height('Plainly'), boxes);
  execFileSync('pdftoppm', ['-png', '-r', '50', '-f', '1', '-singlefile', pdf, join(shots, 'certificate-printed')]);
  assert.deepEqual(errors, []);
});

test('a long list is drawn as it comes into view, and whole when printed', { skip: missing ?? false }, async () => {
  const errors = [];
  const visits = (await engine('create_table', { display_name: 'Visits', fields: [{ display_name: 'Visitor', field_type: { kind: 'text' } }] })).data;
  const [visitor] = visits.fields.map((f) => f.ident);
  const edits = Array.from({ length: 700 }, (_, i) => ({ edit: 'insert', values: { [visitor]: text(`Visitor ${i + 1}`) } }));
  assert.equal((await engine('commit_edit', { table: visits.ident, edits })).response, 'committed');
  const { page, screen } = await openReportsOf(errors, 'Visits');
  await screen.locator('[data-new-report-name]').fill('Visitors');
  await screen.locator('[data-start-report]').click();
  const rows = screen.locator('[data-report-pages] [data-list] [data-row]');
  await rows.first().waitFor();
  const first = await rows.count();
  assert.ok(first > 0 && first < 700, `${first} rows drawn at first`);
  // Scrolled to the end of what is drawn, more rows follow.
  await screen.locator('[data-more-below]').scrollIntoViewIfNeeded();
  await page.waitForFunction((n) => document.querySelectorAll('[data-report-pages] [data-list] [data-row]').length > n, first);
  // Printed, every record is there.
  await page.emulateMedia({ media: 'print' });
  await page.waitForFunction(() => document.querySelectorAll('[data-report-pages] [data-list] [data-row]').length === 700);
  // On paper every record prints once and in order, each page starts with the headings, and the sheet
  // stands at the page's margin, not moved by what holds it on screen.
  const pdf = join(folder, 'visitors.pdf');
  await writeFile(pdf, await page.pdf({ preferCSSPageSize: true }));
  const sheets = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' })
    .split('\f')
    .filter((s) => s.trim() !== '');
  assert.ok(sheets.length > 1, `${sheets.length} pages`);
  sheets.forEach((s, i) => assert.match(s.trim(), i === 0 ? /^Visitors\s+700 records\s+Visitor\s*\n/ : /^Visitor\s*\n/, `page ${i + 1}`));
  const printed = sheets.join('\n').match(/Visitor \d+/g);
  assert.deepEqual(
    printed,
    Array.from({ length: 700 }, (_, i) => `Visitor ${i + 1}`),
  );
  const title = /<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>Visitors<\/word>/.exec(
    execFileSync('pdftotext', ['-bbox', '-f', '1', '-l', '1', pdf, '-'], { encoding: 'utf8' }),
  );
  assert.ok(title, 'the title is printed');
  const margin = (15 / 25.4) * 72;
  const [x, y] = [Number(title[1]), Number(title[2])];
  assert.ok(Math.abs(x - margin) < 1 && y >= margin && y < margin + 6, `the title at ${x}, ${y}`);
  await page.emulateMedia({ media: 'screen' });
  assert.equal(await screen.locator('[data-more-below]').count(), 0);
  assert.deepEqual(errors, []);
});
