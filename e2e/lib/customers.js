// What the people and restore browser tests share: a database with a Customers table, its records, the
// backup that holds them, and a page that has landed on that table and gone on to a screen by its shortcut.
import assert from 'node:assert/strict';
import { createDatabaseOk, invokeOk } from './loopback.js';

/**
 * Sends one engine command through a started bridge.
 * @param {{ origin: string, token: string }} bridge
 * @param {string} command
 * @param {unknown} [args]
 */
export const engineCall = (bridge, command, args) => invokeOk(bridge, 'execute', { command: args === undefined ? { command } : { command, args } });

/**
 * Creates the database at `path` with a table Customers of the given text fields and one record per name
 * (in the first field); answers the table and a reader of its records.
 * @param {{ origin: string, token: string }} bridge
 * @param {string} path
 * @param {string[]} fields
 * @param {string[]} names
 */
export async function customersDatabase(bridge, path, fields, names) {
  await createDatabaseOk(bridge, { path, displayName: 'Shop' });
  const table = (
    await engineCall(bridge, 'create_table', {
      display_name: 'Customers',
      fields: fields.map((display_name) => ({ display_name, field_type: { kind: 'text' } })),
    })
  ).data;
  const first = table.fields[0].ident;
  if (names.length > 0) {
    const edits = names.map((n) => ({ edit: 'insert', values: { [first]: { type: 'text', value: n } } }));
    assert.equal((await engineCall(bridge, 'commit_edit', { table: table.ident, edits })).response, 'committed');
  }
  const rows = async () => (await engineCall(bridge, 'query_rows', { table: table.ident, sort: [], offset: 0, limit: 50, find: null })).data.rows;
  /** Deletes every record but the first. */
  const keepFirst = async () => {
    const [, ...rest] = await rows();
    const edits = rest.map((r) => ({ edit: 'delete', id: r.id, version: r.version }));
    assert.equal((await engineCall(bridge, 'commit_edit', { table: table.ident, edits })).response, 'committed');
  };
  return { table, rows, keepFirst };
}

/**
 * Waits until the database's restore points hold one with `count` records, and answers it (the backups
 * take a copy when a database opens).
 * @param {{ origin: string, token: string }} bridge
 * @param {number} count
 */
export async function backupHolding(bridge, count) {
  for (let tries = 0; tries < 600; tries += 1) {
    // The copies here, then those only in the store, which the program lists apart.
    const here = await invokeOk(bridge, 'restore_points');
    const off = here.off_machine ? (await invokeOk(bridge, 'offsite_restore_points')).points : [];
    const points = [...here.points, ...off.filter((p) => !here.points.some((h) => h.stamp === p.stamp))];
    for (const point of points) {
      const examined = await invokeOk(bridge, 'examine_restore_point', { stamp: point.stamp });
      if (examined.report.total_rows === count) return point;
    }
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`no backup holds ${count} records`);
}

/**
 * Opens the page, waits until it has landed on Customers, then presses `shortcut` and waits for `heading`;
 * answers the page and the errors it did not catch.
 * @param {import('playwright-core').BrowserContext} context
 * @param {{ url: string }} bridge
 * @param {string} shortcut
 * @param {string} heading
 */
export async function openScreen(context, bridge, shortcut, heading) {
  const errors = [];
  const page = await context.newPage();
  await page.setViewportSize({ width: 1200, height: 900 });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(bridge.url);
  // The first screen is the landing table; the shortcut is pressed once the page has gone there.
  await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
  await page.locator('body').press(shortcut);
  await page.getByRole('heading', { level: 1, name: heading }).waitFor();
  return { page, errors };
}
