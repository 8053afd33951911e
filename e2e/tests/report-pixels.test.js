// The sheets of three saved reports (a grouped list with totals, a crosstab and a bar chart), drawn at
// actual size on the reports screen, compared pixel by pixel with the committed pictures in
// fixtures/report-pixels/. Every font is DejaVu (fonts-dejavu-core), so the pictures do not depend on
// what else the machine has installed; a small share of pixels may differ (anti-aliasing).
// VELK_UPDATE_PIXELS=1 writes the pictures afresh instead of comparing: look at them before committing.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import pixelmatch from 'pixelmatch';
import { PNG } from 'pngjs';
import { closeAll, startBrowser } from '../lib/browser.js';
import { createDatabaseOk, startLoopbackBridge } from '../lib/loopback.js';
import { engineCall } from '../lib/customers.js';
import { servePageFolder } from '../lib/page-folder.js';
import { regionSales } from '../lib/sales.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const references = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'report-pixels');
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
const updating = process.env.VELK_UPDATE_PIXELS === '1';
// A pixel differs when its colour is further than this (pixelmatch's 0 to 1 scale) from the
// reference's; at most this share of the sheet's pixels may differ.
const colourTolerance = 0.1;
const mostDiffering = 0.005;

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
let fonts = '';

const engine = (command, args) => engineCall(bridge, command, args);
const page15 = { paper: 'a4', orientation: 'portrait', margin_mm: 15 };
const base = (name, table, layout) => ({
  name,
  table,
  title: null,
  page: page15,
  layout,
  records: { records: 'all' },
  found_set: false,
  every_record: true,
  sort: [],
  parameters: [],
  text_pt: null,
  web_template: null,
});

before(async () => {
  if (missing) return;
  await mkdir(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-report-pixels-'));
  // Only DejaVu: every family the page asks for falls back to it.
  fonts = join(folder, 'fonts.conf');
  await writeFile(
    fonts,
    `<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>${join(folder, 'font-cache')}</cachedir></fontconfig>\n`,
  );
  process.env.FONTCONFIG_FILE = fonts;
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, 'Shop.vlk'), displayName: 'Shop' });
  const {
    sales,
    idents: [region, customer, amount],
  } = await regionSales(engine, [
    ['North', 'Ann', '50.00'],
    ['North', 'Bo', '20.00'],
    ['South', 'Cy', '50.00'],
    ['South', 'Ann', '12.50'],
    ['West', 'Bo', '7.25'],
  ]);
  const reports = [
    base('List by region', sales.ident, {
      layout: 'list',
      columns: [customer, amount].map((field) => ({ via: null, field, heading: null, width: 2 })),
      group_by: region,
      totals: [{ field: amount, summary: 'sum', label: null }],
    }),
    base('Crosstab', sales.ident, {
      layout: 'crosstab',
      down: region,
      across: customer,
      cell: { field: amount, summary: 'sum', label: null },
      down_inner: [],
      across_inner: [],
      subtotals: true,
    }),
    base('Bars', sales.ident, { layout: 'chart', kind: 'bar', label: region, cell: { field: amount, summary: 'sum', label: null } }),
  ];
  for (const report of reports) await engine('save_report', { report, folder: null, rename_from: null });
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

/** The number of pixels that differ between two pictures of one size, and the picture of where. */
function compare(actual, expected) {
  const diff = new PNG({ width: actual.width, height: actual.height });
  const count = pixelmatch(actual.data, expected.data, diff.data, actual.width, actual.height, { threshold: colourTolerance });
  return { count, diff };
}

test('the sheets of a list, a crosstab and a chart look as they did', { skip: missing ?? false }, async () => {
  const errors = [];
  const page = await browser.context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewportSize({ width: 1200, height: 1400 });
  await page.goto(bridge.url);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.waitFor();
  await side.getByRole('button', { name: 'Sales', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Sales' }).waitFor();
  await side.getByRole('button', { name: 'Design a report…' }).click();
  const screen = page.locator('[data-reports-screen]');
  const problems = [];
  for (const [name, kind, file] of [
    ['List by region', '[data-list]', 'list.png'],
    ['Crosstab', '[data-crosstab]', 'crosstab.png'],
    ['Bars', '[data-chart]', 'chart.png'],
  ]) {
    await screen.locator(`[data-report-entry="${name}"] button`).first().click();
    const sheet = screen.locator('[data-report-pages] [data-report-page]').first();
    await sheet.locator(kind).first().waitFor();
    const actualSize = screen.getByLabel('Actual size');
    if (!(await actualSize.isChecked())) await actualSize.check();
    // Only the pages, so that the whole sheet stands in the window at its print size.
    await page.keyboard.press('Control+Shift+H');
    await screen.getByRole('button', { name: 'Show everything' }).waitFor();
    await page.waitForFunction(() => !document.querySelector('[data-report-pages] [data-report-page]')?.getAttribute('style')?.includes('scale('));
    await page.evaluate(() => document.fonts.ready);
    // The floating buttons of the pages-only view are not part of the sheet.
    const floating = screen.getByRole('button', { name: 'Show everything' }).locator('..');
    const picture = await sheet.screenshot({ animations: 'disabled', caret: 'hide', mask: [floating], maskColor: '#ffffff' });
    const reference = join(references, file);
    if (updating || !existsSync(reference)) {
      if (!updating) problems.push(`${file}: no reference picture; run with VELK_UPDATE_PIXELS=1 and look at it`);
      else await writeFile(reference, picture);
    } else {
      const actual = PNG.sync.read(picture);
      const expected = PNG.sync.read(await readFile(reference));
      if (actual.width !== expected.width || actual.height !== expected.height) {
        problems.push(`${file}: ${actual.width} × ${actual.height} px, the reference ${expected.width} × ${expected.height} px`);
        await writeFile(join(shots, `pixels-${file}`), picture);
      } else {
        const { count, diff } = compare(actual, expected);
        if (count > mostDiffering * actual.width * actual.height) {
          problems.push(`${file}: ${count} of ${actual.width * actual.height} pixels differ`);
          await writeFile(join(shots, `pixels-${file}`), picture);
          await writeFile(join(shots, `pixels-diff-${file}`), PNG.sync.write(diff));
        }
      }
    }
    await screen.getByRole('button', { name: 'Show everything' }).click();
    await screen.getByRole('button', { name: 'Close', exact: true }).click();
    await screen.locator(`[data-report-entry="${name}"]`).waitFor();
  }
  assert.deepEqual(problems, []);
  assert.deepEqual(errors, []);
});

test('a sheet that moved by a few pixels is told apart from the reference', { skip: missing ?? false }, async () => {
  // The comparison itself: a shifted block of text is caught, one pixel of noise is not.
  const width = 60;
  const height = 40;
  const blank = () => {
    const png = new PNG({ width, height });
    png.data.fill(255);
    return png;
  };
  const block = (png, left) => {
    for (let y = 10; y < 30; y++) for (let x = left; x < left + 20; x++) png.data.fill(0, (y * width + x) * 4, (y * width + x) * 4 + 3);
    return png;
  };
  const expected = block(blank(), 10);
  assert.ok(compare(block(blank(), 14), expected).count > mostDiffering * width * height);
  const noisy = block(blank(), 10);
  noisy.data[0] = 200;
  assert.ok(compare(noisy, expected).count <= mostDiffering * width * height);
});
