#!/usr/bin/env node
// Scrolls the data grid over a large table of a real database through `velkora --serve` in headless
// Chromium: the table is sorted by a text field, the grid is scrolled from top to bottom frame by frame,
// then jumped to the end and to places spread over the table. Prints the longest frame of the scroll and,
// for every jump, how long until every row in view shows its record. A benchmark, never a test: run it as
// `VELK_BUILD_DIR=build/dev node bench/engine_scroll.mjs [records] [frames] [jumps]`
// (records 1,000,000 by default; VELK_BENCH_DB=file.vlk keeps and reuses the filled database).
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const top = join(dirname(fileURLToPath(import.meta.url)), '..');
const records = Number(process.argv[2] ?? 1_000_000);
const frames = Number(process.argv[3] ?? 600);
const jumps = Number(process.argv[4] ?? 12);
const { startBrowser } = await import(join(top, 'e2e', 'lib', 'browser.js'));
const { createDatabaseOk, invokeOk, queueDialogAnswers, startLoopbackBridge } = await import(join(top, 'e2e', 'lib', 'loopback.js'));
const { servePageFolder } = await import(join(top, 'e2e', 'lib', 'page-folder.js'));
const { engineCall } = await import(join(top, 'e2e', 'lib', 'customers.js'));

const folder = await mkdtemp(join(tmpdir(), 'velk-scroll-bench-'));
const path = process.env.VELK_BENCH_DB ?? join(folder, 'Big.vlk');
const text = (value) => ({ type: 'text', value });

/** Makes the database with its table through the engine, then fills the table in one SQLite transaction. */
async function makeDatabase() {
  const maker = await startLoopbackBridge();
  let ident;
  let fields;
  try {
    await createDatabaseOk(maker, { path, displayName: 'Big' });
    const made = await engineCall(maker, 'create_table', {
      display_name: 'Customers',
      fields: [
        { display_name: 'Name', field_type: { kind: 'text' } },
        { display_name: 'City', field_type: { kind: 'text' } },
        { display_name: 'Visits', field_type: { kind: 'integer' } },
      ],
    });
    ident = made.data.ident;
    fields = made.data.fields.map((f) => f.ident);
    // One record through the engine shows which columns a record fills besides its fields.
    await engineCall(maker, 'commit_edit', { table: ident, edits: [{ edit: 'insert', values: { [fields[0]]: text('Customer 0'), [fields[1]]: text('Lyon'), [fields[2]]: { type: 'integer', value: 0 } } }] });
  } finally {
    await maker.stop();
  }
  const q = (name) => `"${name.replaceAll('"', '""')}"`;
  const columns = execFileSync('sqlite3', [path, `SELECT name FROM pragma_table_info(${`'${ident.replaceAll("'", "''")}'`})`], { encoding: 'utf8' }).trim().split('\n');
  const others = columns.filter((c) => !fields.includes(c) && c !== '_id');
  // The other columns (version, audit times...) copy the first record's, so every record looks as the engine writes one.
  const cities = "CASE n % 8 WHEN 0 THEN 'Lyon' WHEN 1 THEN 'Porto' WHEN 2 THEN 'Kraków' WHEN 3 THEN 'Osaka' WHEN 4 THEN 'Thessaloniki' WHEN 5 THEN 'Bologna' WHEN 6 THEN 'Leipzig' ELSE 'Valencia' END";
  // Names in an order unlike the ids', so that the sorted set is not the stored order.
  const name = "'Customer ' || printf('%08d', (n * 7919) % " + (records + 1) + ')';
  const fill = `
PRAGMA journal_mode=WAL;
BEGIN;
WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < ${records - 1})
INSERT INTO ${q(ident)} (${[...fields, ...others].map(q).join(', ')})
SELECT ${name}, ${cities}, n % 97${others.map((o) => `, (SELECT ${q(o)} FROM ${q(ident)} WHERE "_id" = 1)`).join('')} FROM k;
COMMIT;`;
  execFileSync('sqlite3', [path], { input: fill, stdio: ['pipe', 'ignore', 'inherit'] });
}

const started = performance.now();
if (!existsSync(path)) await makeDatabase();
console.log(`database of ${records} records ready in ${((performance.now() - started) / 1000).toFixed(1)} s`);

const bridge = await startLoopbackBridge();
const browser = await startBrowser();
await servePageFolder(browser.context, bridge.origin);
try {
  // An existing file opens as one chosen in the open dialog.
  await queueDialogAnswers(bridge, [path]);
  await invokeOk(bridge, 'choose_database_to_open', {});
  await invokeOk(bridge, 'open_database', { path, createAs: null });
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(bridge.url);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: 'Customers', exact: true }).click();
  await page.waitForSelector('[data-grid-sheet] [role=row][aria-rowindex="2"]');
  const sortStart = Date.now();
  await page.locator('[role=columnheader]', { hasText: 'Name' }).locator('button').first().click();
  await page.waitForSelector('[role=columnheader][aria-sort="ascending"]');
  // The scroll bar moves the sheet, not a focused heading.
  await page.evaluate(() => document.activeElement instanceof HTMLElement && document.activeElement.blur());

  // Until every row in view shows its record: no waiting row among those drawn inside the sheet.
  const settle = () =>
    page.evaluate(async () => {
      const sheet = document.querySelector('[data-grid-sheet]');
      const shown = () => {
        const box = sheet.getBoundingClientRect();
        const rows = [...sheet.querySelectorAll('[role=row]:not([aria-rowindex="1"]):not([aria-hidden="true"])')].filter((r) => {
          const b = r.getBoundingClientRect();
          return b.bottom > box.top + 30 && b.top < box.bottom;
        });
        return rows.length > 0 && rows.every((r) => !r.querySelector(':scope > div.invisible'));
      };
      const start = performance.now();
      while (!shown()) {
        await new Promise((r) => requestAnimationFrame(r));
        if (performance.now() - start > 30_000) return Infinity;
      }
      return performance.now() - start;
    });
  // The rows drawn before the click stay until the sorted page comes in: the second sorted record is number 1.
  await page.waitForFunction(() => document.querySelector('[data-grid-sheet] [role=row][aria-rowindex="3"]')?.querySelectorAll('[role=gridcell]')[1]?.textContent?.trim() === 'Customer 00000001', null, { timeout: 600_000 });
  console.log(`sorted by Name: first rows shown ${(Date.now() - sortStart + (await settle())).toFixed(0)} ms after the click`);

  // Top to bottom, one step a frame.
  const scroll = await page.evaluate(async (count) => {
    const sheet = document.querySelector('[data-grid-sheet]');
    sheet.scrollTop = 0;
    const reach = sheet.scrollHeight - sheet.clientHeight;
    const gaps = [];
    let last = await new Promise((r) => requestAnimationFrame(r));
    const start = last;
    for (let i = 1; i <= count; i++) {
      sheet.scrollTop = (reach * i) / count;
      const now = await new Promise((r) => requestAnimationFrame(r));
      gaps.push(now - last);
      last = now;
    }
    gaps.sort((a, b) => a - b);
    return { longest: gaps.at(-1), p99: gaps[Math.floor(gaps.length * 0.99)], over50: gaps.filter((g) => g > 50).length, seconds: (last - start) / 1000 };
  }, frames);
  console.log(`scroll top to bottom, ${frames} frames in ${scroll.seconds.toFixed(2)} s: longest frame ${scroll.longest.toFixed(1)} ms, 99th ${scroll.p99.toFixed(1)} ms, frames over 50 ms: ${scroll.over50}`);

  // Jumps: to the end of the sorted set, then to places spread over the table.
  const times = [];
  await page.evaluate(() => (document.querySelector('[data-grid-sheet]').scrollTop = 0));
  await settle();
  const endAt = await page.evaluate(async () => {
    const sheet = document.querySelector('[data-grid-sheet]');
    sheet.scrollTop = sheet.scrollHeight - sheet.clientHeight;
    await new Promise((r) => requestAnimationFrame(r));
    return [sheet.scrollTop, sheet.scrollHeight, sheet.clientHeight];
  });
  if (process.env.VELK_BENCH_DEBUG) console.log('sheet after the jump (top, height, view):', endAt.join(', '));
  const toEnd = await settle();
  if (process.env.VELK_BENCH_SHOT) await page.screenshot({ path: process.env.VELK_BENCH_SHOT });
  if (!Number.isFinite(toEnd)) {
    console.log('rows in view still waiting:', await page.evaluate(() => [...document.querySelectorAll('[data-grid-sheet] [role=row]:not([aria-hidden="true"])')].filter((r) => r.querySelector(':scope > div.invisible')).map((r) => r.getAttribute('aria-rowindex')).join(' ')));
  }
  const lastShown = await page.evaluate(() => Math.max(...[...document.querySelectorAll('[data-grid-sheet] [role=row]')].map((r) => Number(r.getAttribute('aria-rowindex')))) - 1);
  console.log(`jump to the end: rows shown after ${toEnd.toFixed(0)} ms, the last record drawn is number ${lastShown}`);
  for (let i = 0; i < jumps; i++) {
    const at = ((i * 0.618034) % 1) * 0.98 + 0.01;
    const ms = await page.evaluate(async (share) => {
      const sheet = document.querySelector('[data-grid-sheet]');
      sheet.scrollTop = (sheet.scrollHeight - sheet.clientHeight) * share;
      return 0;
    }, at);
    times.push(ms + (await settle()));
  }
  times.sort((a, b) => a - b);
  if (times.length > 0)
  console.log(`jumps to ${jumps} places: rows shown after median ${times[Math.floor(times.length / 2)].toFixed(0)} ms, longest ${times.at(-1).toFixed(0)} ms (target 300 ms)`);
} finally {
  await browser.close();
  await bridge.stop();
  if (!process.env.VELK_BENCH_DB) await rm(folder, { recursive: true, force: true });
}
