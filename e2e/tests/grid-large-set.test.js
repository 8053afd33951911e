// The grid over a table too large for the browser to draw at full height, through the real loopback bridge:
// the sheet is squeezed, and a fling to its end and jumps to places over the scroll bar each show the rows of
// that place, sorted by a text field, within the window.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, openAppPage, startBrowser } from '../lib/browser.js';
import { largeTable } from '../lib/large-table.js';
import { createDatabaseOk, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

// Enough records that the rows would be taller than the sheet the grid draws (8,000,000 px of 32 px rows).
const records = Number(process.env.VELK_E2E_LARGE_ROWS ?? 600_000);
const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';

const name = (n) => `Customer ${String(n).padStart(8, '0')}`;

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-large-'));
  const path = join(folder, 'Large.vlk');
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path, displayName: 'Large' });
  // Record n is named after (n * 7919) mod records, so the sorted set is not the stored one.
  await largeTable(bridge, path, {
    display_name: 'Customers',
    fields: [
      { display_name: 'Name', field_type: { kind: 'text' } },
      { display_name: 'Visits', field_type: { kind: 'integer' } },
    ],
    first: { 0: { type: 'text', value: name(0) }, 1: { type: 'integer', value: 0 } },
    copies: { 0: `'Customer ' || printf('%08d', (n * 7919) % ${records})`, 1: 'n % 97' },
    count: records,
  });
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

/** The position (1 = first record) and name of every row drawn within the sheet's view, once none waits. */
async function rowsInView(page) {
  return page.evaluate(async () => {
    const sheet = document.querySelector('[data-grid-sheet]');
    const read = () => {
      const box = sheet.getBoundingClientRect();
      const heading = sheet.querySelector('[role=row][aria-rowindex="1"]').getBoundingClientRect().bottom;
      return [...sheet.querySelectorAll('[role=row]:not([aria-rowindex="1"]):not([aria-hidden="true"])')]
        .filter((r) => {
          const b = r.getBoundingClientRect();
          // Within the sheet and within the window: a sheet reaching below the window hides its last rows.
          return b.bottom > heading + 1 && b.top < Math.min(box.bottom, innerHeight) - 1;
        })
        .map((r) => {
          const cells = [...r.querySelectorAll('[role=gridcell]')];
          return {
            at: Number(r.getAttribute('aria-rowindex')) - 1,
            top: r.getBoundingClientRect().top,
            waiting: !!r.querySelector(':scope > div.invisible'),
            name: cells[1]?.textContent?.trim() ?? '',
          };
        })
        .sort((a, b) => a.top - b.top);
    };
    const start = performance.now();
    let rows = read();
    while (rows.length === 0 || rows.some((r) => r.waiting)) {
      if (performance.now() - start > 120_000) break;
      await new Promise((r) => setTimeout(r, 50));
      rows = read();
    }
    return rows;
  });
}

/** Checks that the rows in view are consecutive records in name order, starting near `near` (0-based). */
function assertRowsOf(rows, near, slack, what) {
  assert.ok(rows.length >= 10, `${what}: ${rows.length} rows in view`);
  assert.ok(
    rows.every((r) => !r.waiting),
    `${what}: rows still waiting`,
  );
  rows.forEach((r, i) => assert.equal(r.at, rows[0].at + i, `${what}: rows drawn out of order: ${rows.map((x) => x.at).join(' ')}`));
  // Sorted by name, record at place p is named Customer p (the names are 0 .. records - 1, each once).
  for (const r of rows) assert.equal(r.name, name(r.at - 1), `${what}: row ${r.at}`);
  assert.ok(Math.abs(rows[0].at - 1 - near) <= slack, `${what}: the view starts at ${rows[0].at - 1}, wanted about ${near}`);
}

test('a fling to the end and jumps to any place of a squeezed sheet show the rows of that place', { skip: missing ?? false, timeout: 600_000 }, async () => {
  const errors = [];
  const page = await openAppPage(browser, bridge, { width: 1100, height: 737, errors });
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Customers', exact: true }).click();
  await page.waitForSelector('[data-grid-sheet] [role=row][aria-rowindex="2"]');
  await page.locator('[role=columnheader]', { hasText: 'Name' }).locator('button').first().click();
  await page.waitForSelector('[role=columnheader][aria-sort="ascending"]');
  await page.waitForFunction(
    (first) => document.querySelector('[data-grid-sheet] [role=row][aria-rowindex="3"]')?.querySelectorAll('[role=gridcell]')[1]?.textContent?.trim() === first,
    name(1),
    { timeout: 120_000 },
  );
  assertRowsOf(await rowsInView(page), 0, 0, 'the first rows');
  const sheet = await page.evaluate(() => {
    const el = document.querySelector('[data-grid-sheet]');
    return { height: el.scrollHeight, view: el.clientHeight };
  });
  assert.ok(sheet.height < records * 32, `the sheet is squeezed: ${sheet.height} px`);

  // Flung from the top to the end of the scroll bar: the last record is the last row, flush with the bottom
  // of the view, once the pages asked for on the way have given way to the end's.
  await page.evaluate(async () => {
    const el = document.querySelector('[data-grid-sheet]');
    const reach = el.scrollHeight - el.clientHeight;
    for (let i = 1; i <= 60; i++) {
      el.scrollTop = (reach * i) / 60;
      await new Promise((r) => requestAnimationFrame(r));
    }
    el.scrollTop = el.scrollHeight;
  });
  const end = await rowsInView(page);
  await page.screenshot({ path: join(shots, 'grid-large-end.png') });
  assertRowsOf(end, records - end.length, 1, 'the end');
  assert.equal(end.at(-1).at, records, 'the last record is drawn last, in the window');

  // Places over the whole scroll bar show the rows of their share of the records.
  const rowsShown = Math.floor((sheet.view - 32) / 32);
  for (const share of [0.5, 0.1, 0.9, 0.7316, 0.0001, 0.99]) {
    await page.evaluate((s) => {
      const el = document.querySelector('[data-grid-sheet]');
      el.scrollTop = (el.scrollHeight - el.clientHeight) * s;
    }, share);
    const rows = await rowsInView(page);
    assertRowsOf(rows, Math.floor(share * (records - rowsShown)), 2, `at ${share}`);
  }
  await page.screenshot({ path: join(shots, 'grid-large-middle.png') });
  assert.deepEqual(errors, []);
});

test(
  'a deep page whose order is still being read comes back at once without rows and is asked again until it fills',
  { skip: missing ?? false, timeout: 600_000 },
  async () => {
    const errors = [];
    const page = await openAppPage(browser, bridge, { width: 1100, height: 737, errors });
    // The answers to the pages read for scrolling, by their first record.
    const answers = [];
    page.on('response', async (response) => {
      if (!response.url().endsWith('/invoke/execute')) return;
      const asked = JSON.parse(response.request().postData() ?? '{}').command;
      if (asked?.command !== 'query_rows' || !asked.args.early) return;
      const text = await response.text().catch(() => '');
      answers.push({ offset: Number(asked.args.offset), reading: text.includes('"order_reading":true'), rows: (text.match(/"id":/g) ?? []).length });
    });
    await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Customers', exact: true }).click();
    await page.waitForSelector('[data-grid-sheet] [role=row][aria-rowindex="2"]');
    // Sorted down by name, an order the engine has not read yet: the first rows come from the stretch at its end
    // (the last names), and reading the whole order begins once they are answered.
    const heading = page.locator('[role=columnheader]', { hasText: 'Name' }).locator('button').first();
    await heading.click();
    await page.waitForSelector('[role=columnheader][aria-sort="ascending"]');
    await heading.click();
    await page.waitForSelector('[role=columnheader][aria-sort="descending"]');
    await page.waitForFunction(
      (first) =>
        document.querySelector('[data-grid-sheet] [role=row][aria-rowindex="2"]')?.querySelectorAll('[role=gridcell]')[1]?.textContent?.trim() === first,
      name(records - 1),
      { timeout: 120_000 },
    );
    // At once to the middle, while the order is still being read.
    await page.evaluate(() => {
      const el = document.querySelector('[data-grid-sheet]');
      el.scrollTop = (el.scrollHeight - el.clientHeight) / 2;
    });
    const rows = await rowsInView(page);
    assert.ok(rows.length >= 10 && rows.every((r) => !r.waiting), `rows in view: ${rows.length}, some still waiting`);
    rows.forEach((r, i) => assert.equal(r.at, rows[0].at + i, 'rows drawn in order'));
    // Sorted down by name, the record at place p (1 = first) is named Customer (records − p).
    for (const r of rows) assert.equal(r.name, name(records - r.at), `row ${r.at}`);
    assert.ok(Math.abs(rows[0].at - records / 2) < 40, `the view starts at ${rows[0].at}`);
    // The middle's page first came back as still being read, without rows, and was asked again until it came.
    const middle = answers.filter((a) => Math.abs(a.offset - records / 2) < 100);
    assert.ok(
      middle.some((a) => a.reading && a.rows === 0),
      `the answers for the middle: ${JSON.stringify(middle)}`,
    );
    assert.ok(middle.at(-1) && !middle.at(-1).reading && middle.at(-1).rows > 0, 'the last answer for the middle brought its rows');
    assert.deepEqual(errors, []);
  },
);
