// The tip under a cell being typed in stays where it can be read: in the new record at the foot of the sheet,
// above the bar of unsaved changes, and in the column at the sheet's right edge, in German words.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, openAppPage, startBrowser } from '../lib/browser.js';
import { engineCall } from '../lib/customers.js';
import { createDatabaseOk, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-grid-tips-'));
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, 'Buero.vlk'), displayName: 'Büro' });
  const made = await engineCall(bridge, 'create_table', {
    display_name: 'Kunden',
    fields: ['Name', 'Ort', 'Strasse', 'Notiz']
      .map((display_name) => ({ display_name, field_type: { kind: 'text' } }))
      .concat([{ display_name: 'Besuche', field_type: { kind: 'integer' } }]),
  });
  assert.equal(made.response, 'table', JSON.stringify(made));
  const name = made.data.fields[0].ident;
  const edits = Array.from({ length: 60 }, (_, i) => ({ edit: 'insert', values: { [name]: { type: 'text', value: `Kunde ${i}` } } }));
  assert.equal((await engineCall(bridge, 'commit_edit', { table: made.data.ident, edits })).response, 'committed');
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

test('the tip of a new record in the last column stays inside the sheet, in German', { skip: missing ?? false, timeout: 120_000 }, async () => {
  const errors = [];
  const page = await openAppPage(browser, bridge, { width: 900, height: 600, errors });
  await page.evaluate(() => localStorage.setItem('velk.language', 'de'));
  await page.reload();
  await page.getByRole('button', { name: 'Kunden', exact: true }).first().click();
  await page.getByRole('button', { name: 'Name: Kunde 0', exact: true }).waitFor();
  await page.keyboard.press('Control+n');
  for (let i = 0; i < 4; i++) await page.keyboard.press('Tab');
  await page.keyboard.type('12345678901234567890');
  const tip = page.locator('[data-grid-sheet] [role="alert"]');
  await tip.waitFor();
  assert.match(await tip.innerText(), /^Nur ganze Zahlen bis /);
  // The tip settles where it goes once it is drawn.
  await page.waitForTimeout(100);
  await page.screenshot({ path: join(shots, 'grid-tips-last-row.png') });
  const seen = await page.evaluate(() => {
    const sheet = document.querySelector('[data-grid-sheet]');
    const at = document.querySelector('[data-grid-sheet] [role="alert"]');
    const cell = at?.closest('[role="gridcell"]');
    if (!sheet || !at || !cell) return null;
    const area = sheet.getBoundingClientRect();
    const box = at.getBoundingClientRect();
    const under = cell.getBoundingClientRect();
    return {
      // Left at the cell's left edge, the tip would pass the sheet's right edge: the case is the one seen.
      wouldRunOff: under.left + box.width > area.left + sheet.clientWidth,
      inside: box.left >= area.left && box.right <= area.left + sheet.clientWidth && box.top >= area.top && box.bottom <= area.top + sheet.clientHeight,
      above: box.bottom <= under.top + 1,
    };
  });
  assert.deepEqual(seen, { wouldRunOff: true, inside: true, above: true });
  await page.evaluate(() => localStorage.removeItem('velk.language'));
  await page.close();
  assert.deepEqual(errors, []);
});

test('"Shown as" stays whole on one line in every language of the page, in a narrow window', { skip: missing ?? false, timeout: 180_000 }, async () => {
  const errors = [];
  const page = await openAppPage(browser, bridge, { width: 900, height: 600, errors });
  const cut = [];
  for (const language of ['en', 'de', 'el', 'es', 'fr', 'it', 'ja', 'pl', 'pt-BR']) {
    await page.setViewportSize({ width: 900, height: 600 });
    await page.evaluate((l) => localStorage.setItem('velk.language', l), language);
    await page.reload();
    await page.getByRole('button', { name: 'Kunden', exact: true }).first().click();
    await page.getByRole('button', { name: 'Name: Kunde 0', exact: true }).waitFor();
    for (const width of [420, 520, 900]) {
      await page.setViewportSize({ width, height: 600 });
      const seen = await page.evaluate(
        () =>
          new Promise((done) =>
            requestAnimationFrame(() => {
              const words = document.querySelector('[data-shown-as]')?.closest('label')?.querySelector(':scope > span');
              const text = words?.firstChild;
              if (!words || !text) return done(null);
              const range = document.createRange();
              range.selectNodeContents(text);
              done({ text: words.textContent, lines: range.getClientRects().length, whole: words.scrollWidth <= words.clientWidth });
            }),
          ),
      );
      if (!seen || seen.lines !== 1 || !seen.whole) cut.push({ language, width, ...seen });
    }
  }
  await page.evaluate(() => localStorage.removeItem('velk.language'));
  assert.deepEqual(cut, []);
  await page.close();
  assert.deepEqual(errors, []);
});
