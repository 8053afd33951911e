// The in-browser engine's page of records against the plain work it stands on: query_rows of 50
// records at offset 5,000 of 10,000 sorted by a text field, beside sorting and slicing the same rows
// with one Intl.Collator. A benchmark, never a test: `npx vitest bench --run bench/queryRows.bench.ts`.
// The engine keeps a table's sorted order while its records stay as they were, as the engine on a
// file keeps its found orders, so the pages of one grid are sorted once; the last bench changes a
// record before every page, so each page is sorted afresh.
import { bench, describe } from 'vitest';
import { BrowserEngine } from '../src/engine/browser/browserEngine';
import type { Value } from '../src/wire/generated/commands';

const COUNT = 10_000;
const words = ['amber', 'Birch', 'cedar', 'Dune', 'ember', 'Fjord', 'garnet', 'Heath', 'iris', 'Juniper'];
const nameOf = (i: number) => `${words[(i * 7) % 10]} ${words[(i * 3) % 10]} ${(i * 7919) % COUNT}`;

const engine = new BrowserEngine();
const table = engine.createTable('Names', [
  { display_name: 'Name', field_type: { kind: 'text' } },
  { display_name: 'Rank', field_type: { kind: 'integer' } },
]);
engine.seedRows(
  table,
  Array.from({ length: COUNT }, (_, i) => ({ name: { type: 'text', value: nameOf(i) } as Value, rank: { type: 'integer', value: i } as Value })),
);
const plain = Array.from({ length: COUNT }, (_, i) => ({ id: i + 1, name: nameOf(i), rank: i }));
const collator = new Intl.Collator('und', { sensitivity: 'variant' });

describe('a page of 50 records at offset 5,000 of 10,000, sorted by text', () => {
  bench('plain sort and slice with one Intl.Collator', () => {
    const sorted = [...plain].sort((a, b) => collator.compare(a.name, b.name) || a.id - b.id);
    if (sorted.slice(5000, 5050).length !== 50) throw new Error('short page');
  });
  bench('BrowserEngine query_rows', () => {
    const page = engine.handle({ command: 'query_rows', args: { table, sort: [{ field: 'name', descending: false }], offset: 5000, limit: 50 } });
    if (page.response !== 'rows' || page.data.rows.length !== 50) throw new Error('short page');
  });
  let turn = 0;
  bench('BrowserEngine query_rows after a record changed', () => {
    const row = engine.state.tables.get(table)!.rows[turn % COUNT]!;
    row.values = { ...row.values, rank: { type: 'integer', value: ++turn } };
    const page = engine.handle({ command: 'query_rows', args: { table, sort: [{ field: 'name', descending: false }], offset: 5000, limit: 50 } });
    if (page.response !== 'rows' || page.data.rows.length !== 50) throw new Error('short page');
  });
});
