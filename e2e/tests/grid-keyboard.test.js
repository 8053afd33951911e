// A whole record typed into the grid with the keyboard only: Ctrl+N puts the typing in the new record's first
// cell even when the table is longer than the sheet, Tab goes on to the next cell, Enter keeps the cell, the
// arrows, Home, End and Page Up/Down move between cells that are not being typed in, and Ctrl+S saves and
// leaves the focus where it was.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { isDeepStrictEqual } from 'node:util';
import { closeAll, startBrowser } from '../lib/browser.js';
import { createDatabaseOk, startLoopbackBridge } from '../lib/loopback.js';
import { engineCall } from '../lib/customers.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
/** @type {{ ident: string, fields: string[] }} */ let contacts;

const engine = (command, args) => engineCall(bridge, command, args);
// More records than the sheet shows, so that a new one at the end is out of sight.
const stored = Array.from({ length: 120 }, (_, i) => `Name ${String(i + 1).padStart(3, '0')}`);

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-keyboard-'));
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, 'Office.vlk'), displayName: 'Office' });
  const made = await engine('create_table', {
    display_name: 'Contacts',
    fields: [
      { display_name: 'Name', field_type: { kind: 'text' } },
      { display_name: 'Town', field_type: { kind: 'text' } },
      { display_name: 'Visits', field_type: { kind: 'integer' } },
    ],
  });
  contacts = { ident: made.data.ident, fields: made.data.fields.map((f) => f.ident) };
  const put = (name) => ({ edit: 'insert', values: { [contacts.fields[0]]: { type: 'text', value: name } } });
  await engine('commit_edit', { table: contacts.ident, edits: stored.map(put) });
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

/** The records as the engine keeps them, read again until there are `count` (a save may still be on its way). */
async function recordsOnceThere(count) {
  const read = async () => {
    const page = await engine('query_rows', { table: contacts.ident, sort: [], offset: 0, limit: 500, find: null });
    const at = contacts.fields.map((f) => page.data.columns.indexOf(f));
    return page.data.rows.map((row) => at.map((i) => row.values[i].value ?? null));
  };
  let seen = await read();
  for (let tries = 0; tries < 100 && seen.length < count; tries++) {
    await new Promise((resolve) => setTimeout(resolve, 200));
    seen = await read();
  }
  return seen;
}

/** What has the focus: a cell's face by its name, or "editing <text>" for an open editor. */
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    if (!(el instanceof HTMLElement)) return null;
    if (el instanceof HTMLInputElement) return `editing ${el.value}`;
    return el.getAttribute('aria-label') ?? el.textContent;
  });

/** Whether the focused element stands inside the sheet's visible part. */
const focusInView = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    const sheet = document.querySelector('[data-grid-sheet]');
    if (!(el instanceof HTMLElement) || !sheet) return false;
    const a = el.getBoundingClientRect();
    const b = sheet.getBoundingClientRect();
    return a.top >= b.top && a.bottom <= b.bottom + 1;
  });

/** Waits for the focus to come to what is named (or matches), and answers the match. */
async function untilFocused(page, expected) {
  const fits = (seen) => (typeof expected === 'string' ? seen === expected : expected.test(String(seen)));
  let seen = await focused(page);
  for (let tries = 0; tries < 50 && !fits(seen); tries++) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    seen = await focused(page);
  }
  if (typeof expected === 'string') assert.equal(seen, expected);
  else assert.match(String(seen), expected);
  return typeof expected === 'string' ? null : expected.exec(String(seen));
}

test('a record is typed, moved through and saved with the keyboard only', { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewportSize({ width: 1000, height: 640 });
  await page.goto(bridge.url);
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Contacts', exact: true }).click();
  await page.getByRole('button', { name: 'Name: Name 001' }).waitFor();

  // Ctrl+N: the typing goes into the new record's first cell, which is scrolled into view at the end.
  await page.keyboard.press('Control+n');
  await page.locator('[data-grid-sheet] input').waitFor();
  assert.ok(await focusInView(page), 'the new record is in view');
  await page.keyboard.type('Dana');
  await page.keyboard.press('Tab');
  await page.keyboard.type('Oslo');
  await page.keyboard.press('Tab');
  await page.keyboard.type('3');
  // Enter keeps the cell: the focus is on its face again, and another Enter opens it rather than adding records.
  await page.keyboard.press('Enter');
  await untilFocused(page, 'Visits: 3');
  await page.keyboard.press('Enter');
  await untilFocused(page, 'editing 3');
  await page.keyboard.press('Escape');
  await untilFocused(page, 'Visits: 3');
  await page.screenshot({ path: join(shots, 'grid-keyboard-new-record.png') });

  // The arrows move between the cells; Home and End to the ends of the row.
  await page.keyboard.press('Home');
  await untilFocused(page, 'Name: Dana');
  await page.keyboard.press('ArrowUp');
  await untilFocused(page, 'Name: Name 120');
  await page.keyboard.press('ArrowRight');
  await untilFocused(page, 'Town: —');
  await page.keyboard.press('End');
  await untilFocused(page, 'Visits: —');
  await page.keyboard.press('ArrowDown');
  await untilFocused(page, 'Visits: 3');
  // Page Up goes a sheet up, and Ctrl+Home to the first record, far out of the rows drawn before.
  await page.keyboard.press('Home');
  await untilFocused(page, 'Name: Dana');
  await page.keyboard.press('PageUp');
  const paged = await untilFocused(page, /^Name: Name (\d+)$/);
  const up = stored.length + 1 - Number(paged[1]);
  assert.ok(up > 5 && up < 20, `Page Up moved ${up} rows`);
  assert.ok(await focusInView(page), 'the row a page up is in view');
  await page.keyboard.press('Control+Home');
  await untilFocused(page, 'Name: Name 001');
  assert.ok(await focusInView(page), 'the first record is in view');
  // Typing on a selected cell starts editing it with what was typed.
  await page.keyboard.type('Ann');
  await page.keyboard.press('Enter');
  await untilFocused(page, 'Name: Ann');

  await page.keyboard.press('Control+s');
  await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
  // The focus is back where it was, so that the keys go on from there.
  await untilFocused(page, 'Name: Ann');
  await page.keyboard.press('ArrowDown');
  await untilFocused(page, 'Name: Name 002');
  const kept = await recordsOnceThere(stored.length + 1);
  assert.equal(kept.length, stored.length + 1, 'one record was added, no blank ones');
  assert.deepEqual(kept.at(-1), ['Dana', 'Oslo', 3]);
  assert.deepEqual(kept[0], ['Ann', null, null]);
  await page.close();
  assert.deepEqual(errors, []);
});
