// What the browser tests share to set a database up: a table of the fields a test needs (most often
// Customers) with its records, a database made with one, the backup that holds them, and a page that has
// landed on that table and gone on to a screen by its shortcut.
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
 * A field as create_table takes it: a name alone is a text field, [name, kind] a field of that kind, and a
 * record is taken as it stands (required, unique, a formula, a kind's own settings).
 * @typedef {string | [string, string] | { display_name: string, field_type: Record<string, unknown>, [more: string]: unknown }} FieldNamed
 * @param {FieldNamed} named
 */
export function fieldOf(named) {
  if (typeof named === 'string') return { display_name: named, field_type: { kind: 'text' } };
  if (Array.isArray(named)) return { display_name: named[0], field_type: { kind: named[1] } };
  return named;
}

/**
 * A value as commit_edit takes it: a text, a whole number or a yes/no; a record is taken as it stands.
 * @param {unknown} value
 */
export function valueOf(value) {
  if (typeof value === 'string') return { type: 'text', value };
  if (typeof value === 'boolean') return { type: 'boolean', value };
  if (typeof value === 'number') return { type: 'integer', value };
  return value;
}

/**
 * Makes the table `name` of the fields `fields` in the database open on `bridge`, and puts in one record per
 * entry of `records` in one commit: a value for the first field, or a list of values in the fields' order
 * (null leaves a field empty). `more` goes with both requests (an import's run, say). Answers the table as
 * made, its fields' idents in order, and a reader of its records.
 * @param {{ origin: string, token: string }} bridge
 * @param {string} name
 * @param {FieldNamed[]} fields
 * @param {unknown[]} [records]
 * @param {Record<string, unknown>} [more]
 */
export async function makeTable(bridge, name, fields, records = [], more = {}) {
  const made = await engineCall(bridge, 'create_table', { display_name: name, fields: fields.map(fieldOf), ...more });
  assert.equal(made.response, 'table', JSON.stringify(made));
  const table = made.data;
  /** @type {string[]} */
  const idents = table.fields.map((/** @type {{ ident: string }} */ f) => f.ident);
  if (records.length > 0) {
    const edits = records.map((record) => {
      /** @type {Record<string, unknown>} */
      const values = {};
      (Array.isArray(record) ? record : [record]).forEach((value, i) => {
        if (value !== null && value !== undefined) values[idents[i]] = valueOf(value);
      });
      return { edit: 'insert', values };
    });
    const committed = await engineCall(bridge, 'commit_edit', { table: table.ident, edits, ...more });
    assert.equal(committed.response, 'committed', JSON.stringify(committed));
  }
  const rows = async () => (await engineCall(bridge, 'query_rows', { table: table.ident, sort: [], offset: 0, limit: 50, find: null })).data.rows;
  return { table, ident: table.ident, idents, rows };
}

/**
 * Creates the database at `path` with a table Customers of the given fields and one record per name (in
 * the first field); answers the table and a reader of its records.
 * @param {{ origin: string, token: string }} bridge
 * @param {string} path
 * @param {FieldNamed[]} fields
 * @param {string[]} names
 */
export async function customersDatabase(bridge, path, fields, names) {
  await createDatabaseOk(bridge, { path, displayName: 'Shop' });
  const { table, rows } = await makeTable(bridge, 'Customers', fields, names);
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
