// Typing records one after another, as an office worker fills a table on a first day: New record (by Ctrl+N
// or the button), a few fields with Tab between them, Ctrl+S, and again. The table has a field that starts
// with today's date and a counter, so a new row holds values before anything is typed, and it starts with
// more records than the window shows, or fewer. Every key must land in the record it was typed for: each
// stored record is read back, the ones that were there before included.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, openAppPage, startBrowser } from './browser.js';
import { engineCall } from './customers.js';
import { createDatabaseOk, startLoopbackBridge } from './loopback.js';
import { servePageFolder } from './page-folder.js';
import { servesPage } from './server.js';

/**
 * Registers the grid cases at the places `grid` names (of the four below) and, with `others`, the form view's
 * and the new record after Discard or Escape, on a program and a browser of their own: the cases are shared
 * between two files so that each file stays well within the time a file may take.
 * @param {{ grid: number[], others: boolean }} which
 */
export function newRecordRows({ grid, others }) {
  const missing = servesPage();
  const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
  const typedCount = Number(process.env.VELK_E2E_TYPED_RECORDS ?? 60);

  /** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
  /** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
  let folder = '';
  let path = '';

  before(async () => {
    if (missing) return;
    mkdirSync(shots, { recursive: true });
    folder = await mkdtemp(join(tmpdir(), 'velk-new-rows-'));
    path = join(folder, 'Office.vlk');
    bridge = await startLoopbackBridge();
    await createDatabaseOk(bridge, { path, displayName: 'Office' });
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

  const q = (s) => `"${s.replaceAll('"', '""')}"`;

  /**
   * A table of Name, Town, Amount, a date that starts as today and a counter from 1001, holding `count` records
   * named "Customer n" in "Town n" with n.50 as amount.
   */
  async function customersTable(name, count) {
    const made = (
      await engineCall(bridge, 'create_table', {
        display_name: name,
        fields: [
          { display_name: 'Name', field_type: { kind: 'text' } },
          { display_name: 'Town', field_type: { kind: 'text' } },
          { display_name: 'Amount', field_type: { kind: 'decimal', scale: 2 } },
          { display_name: 'Since', field_type: { kind: 'date' } },
          { display_name: 'No', field_type: { kind: 'integer' } },
        ],
      })
    ).data;
    const table = made.ident;
    const [nameField, town, amount, since, number] = made.fields.map((f) => f.ident);
    await engineCall(bridge, 'set_field_default', { table, field: since, default_value: { default: 'today' }, counts: null });
    await engineCall(bridge, 'set_field_default', { table, field: number, default_value: null, counts: { start: 1001, step: 1, letters: '', digits: 0 } });
    if (count > 0) {
      const edits = Array.from({ length: count }, (_, n) => ({
        edit: 'insert',
        values: {
          [nameField]: { type: 'text', value: `Customer ${n}` },
          [town]: { type: 'text', value: `Town ${n}` },
          [amount]: { type: 'decimal', value: `${n}.50` },
        },
      }));
      await engineCall(bridge, 'commit_edit', { table, edits });
    }
    return { table, fields: [nameField, town, amount] };
  }

  /** Every stored record of the table as [name, town, amount], in the order they were made (amounts are kept in cents). */
  function stored({ table, fields }) {
    const sql = `SELECT json_array(${fields.map(q).join(', ')}) FROM ${q(table)} ORDER BY "_id"`;
    return execFileSync('sqlite3', [path, sql], { encoding: 'utf8' })
      .split('\n')
      .filter((line) => line !== '')
      .map((line) => JSON.parse(line))
      .map(([n, t, a]) => [n, t, a === null ? null : (Number(a) / 100).toFixed(2)]);
  }

  async function waitForStored(made, count) {
    for (let tries = 0; tries < 150 && stored(made).length < count; tries++) await new Promise((resolve) => setTimeout(resolve, 100));
    return stored(made);
  }

  const filledBefore = (count) => Array.from({ length: count }, (_, n) => [`Customer ${n}`, `Town ${n}`, `${n}.50`]);
  const typed = (n) => [`Person ${n}`, `Place ${n}`, `${n + 20}.25`];

  /** Types record n's three values into the grid's new row, leaving each cell by Tab as a person does. */
  async function typeRecord(page, n) {
    for (const value of typed(n)) {
      await page.keyboard.type(value);
      await page.keyboard.press('Tab');
    }
  }

  /** The records there before are as they were, and then come the `count` typed, in order and nothing else. */
  function assertStored(rows, start, count) {
    const said = JSON.stringify(rows.slice(Math.max(0, start - 3)));
    assert.deepEqual(rows.slice(0, start), filledBefore(start), `a record there before was changed: ${said}`);
    assert.deepEqual(
      rows.slice(start),
      Array.from({ length: count }, (_, n) => typed(n)),
      `the typed records are not as typed: ${said}`,
    );
  }

  async function openGrid(name, height, errors) {
    const page = await openAppPage(browser, bridge, { width: 1100, height, errors });
    await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name, exact: true }).click();
    await page.locator('[data-grid-sheet], h2').first().waitFor({ timeout: 60_000 });
    return page;
  }

  /** Asks for a new record as the case says: Ctrl+N, or the header's button. */
  async function askNew(page, by) {
    if (by === 'keys') await page.keyboard.press('Control+n');
    else await page.getByRole('button', { name: 'New record', exact: true }).first().click();
  }

  async function saved(page) {
    await page.keyboard.press('Control+s');
    await page.getByRole('button', { name: 'Save changes' }).waitFor({ state: 'detached', timeout: 60_000 });
  }

  // Each case: how the record is asked for, the window's height, and the records the table starts with (more
  // than the window shows, or fewer than fill it, so that the grid grows past the window as records come).
  const gridCases = [
    { by: 'keys', height: 700, start: 60 },
    { by: 'button', height: 700, start: 60 },
    { by: 'keys', height: 1400, start: 3 },
    { by: 'button', height: 500, start: 3 },
  ];

  for (const { by, height, start } of gridCases.filter((_, i) => grid.includes(i))) {
    test(
      `${typedCount} records typed one after another in the grid (${by}, window ${height} high, ${start} records before)`,
      { skip: missing ?? false, timeout: 600_000 },
      async () => {
        const name = `Grid ${by} ${height} ${start}`;
        const made = await customersTable(name, start);
        const errors = [];
        const page = await openGrid(name, height, errors);
        for (let n = 0; n < typedCount; n++) {
          await askNew(page, by);
          await typeRecord(page, n);
          if (n === 2) await page.screenshot({ path: join(shots, `new-record-rows-${by}-${height}-${start}.png`) });
          await saved(page);
        }
        await page.screenshot({ path: join(shots, `new-record-rows-${by}-${height}-${start}-end.png`) });
        const rows = await waitForStored(made, start + typedCount);
        assertStored(rows, start, typedCount);
        await page.close();
        assert.deepEqual(errors, []);
      },
    );
  }

  if (others)
    test('the form view takes records one after another from Ctrl+N', { skip: missing ?? false, timeout: 600_000 }, async () => {
      const name = 'Form keys';
      const made = await customersTable(name, 60);
      const errors = [];
      const page = await openGrid(name, 700, errors);
      await page.locator('[data-shown-as]').selectOption('form');
      await page.locator('[data-form-view]').waitFor();
      const count = Math.min(typedCount, 30);
      for (let n = 0; n < count; n++) {
        await page.keyboard.press('Control+n');
        const [who, where, amount] = typed(n);
        await page.keyboard.type(who);
        await page.keyboard.press('Tab');
        await page.keyboard.type(where);
        await page.keyboard.press('Tab');
        await page.keyboard.type(amount);
        await saved(page);
        await page
          .locator('[data-form-view]')
          .getByRole('button', { name: `Name: ${who}` })
          .waitFor({ timeout: 20_000 })
          .catch(async (e) => {
            await page.screenshot({ path: join(shots, 'new-record-rows-form-lost.png') });
            throw new Error(`${e.message}\nstored: ${JSON.stringify(stored(made).slice(58))}`);
          });
      }
      await page.screenshot({ path: join(shots, 'new-record-rows-form.png') });
      const rows = await waitForStored(made, 60 + count);
      assert.deepEqual(rows, [...filledBefore(60), ...Array.from({ length: count }, (_, n) => typed(n))]);
      await page.close();
      assert.deepEqual(errors, []);
    });

  // A new record given up (by Discard, or Escape then Discard) and another asked for: the keys go into the
  // new one, never into the record above.
  for (const leave of others ? ['discard', 'escape'] : []) {
    test(`after ${leave === 'discard' ? 'Discard' : 'Escape'}, the next new record takes the keys`, { skip: missing ?? false, timeout: 300_000 }, async () => {
      const name = `After ${leave}`;
      const made = await customersTable(name, 60);
      const errors = [];
      const page = await openGrid(name, 700, errors);
      for (let n = 0; n < 3; n++) {
        await page.keyboard.press('Control+n');
        await page.keyboard.type('Gone');
        if (leave === 'escape') await page.keyboard.press('Escape');
        else await page.keyboard.press('Tab');
        await page.getByRole('button', { name: 'Discard', exact: true }).click();
        await page.getByRole('button', { name: 'Discard this new record' }).waitFor({ state: 'detached' });
        await page.keyboard.press('Control+n');
        await typeRecord(page, n);
        await saved(page);
      }
      await page.screenshot({ path: join(shots, `new-record-rows-after-${leave}.png`) });
      const rows = await waitForStored(made, 63);
      assertStored(rows, 60, 3);
      await page.close();
      assert.deepEqual(errors, []);
    });
  }
}
