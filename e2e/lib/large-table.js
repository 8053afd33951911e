// A table of very many records, made in a moment: the engine stores the first record (so that every system
// column holds what the engine writes), and SQLite copies it in one transaction for the others.
import { execFileSync } from 'node:child_process';
import { engineCall } from './customers.js';

const quoted = (s) => `"${s.replaceAll('"', '""')}"`;

/**
 * Creates a table of the given fields in the open database at `path` and fills it with `count` records. The
 * first record holds `first` (field index to a `Value`); in every other record n (1 .. count − 1) each field
 * holds the SQL expression `copies[i]` over n, or, without one, the first record's value.
 * @param {{ origin: string, token: string }} bridge
 * @param {string} path the database file the bridge has open
 * @param {{ display_name: string, fields: object[], first: Record<number, object>, copies: Record<number, string>, count: number }} shape
 * @returns {Promise<{ ident: string, fields: string[] }>}
 */
export async function largeTable(bridge, path, { display_name, fields, first, copies, count }) {
  const made = await engineCall(bridge, 'create_table', { display_name, fields });
  const ident = made.data.ident;
  const idents = made.data.fields.map((f) => f.ident);
  const values = Object.fromEntries(Object.entries(first).map(([at, value]) => [idents[Number(at)], value]));
  await engineCall(bridge, 'commit_edit', { table: ident, edits: [{ edit: 'insert', values }] });
  const columns = execFileSync('sqlite3', [path, `SELECT name FROM pragma_table_info('${ident.replaceAll("'", "''")}')`], { encoding: 'utf8' })
    .trim()
    .split('\n')
    .filter((c) => c !== '_id');
  const copied = (column) => {
    const at = idents.indexOf(column);
    return at >= 0 && copies[at] !== undefined ? copies[at] : `(SELECT ${quoted(column)} FROM ${quoted(ident)} WHERE "_id" = 1)`;
  };
  const fill = `BEGIN;
WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < ${count - 1})
INSERT INTO ${quoted(ident)} (${columns.map(quoted).join(', ')})
SELECT ${columns.map(copied).join(', ')} FROM k;
COMMIT;`;
  execFileSync('sqlite3', [path], { input: fill, stdio: ['pipe', 'ignore', 'inherit'] });
  return { ident, fields: idents };
}
