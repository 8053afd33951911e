// A page for the macro loop benchmark: a fake engine holding 2,000 records, a one-step macro run on every
// record found through the step runner, against the same saves sent through the grid store alone.
import { provideHost } from '../src/engine/client';
import type { Command, Response, Row, Value } from '../src/wire/protocol';
import { macro as savedMacro, row, tableDef } from '../src/testing/records';
import { setUpLanguage, t } from '../src/i18n';
import { grid } from '../src/screens/browse/store/grid.svelte';
import { stepRunner } from '../src/screens/browse/presses';
import { pressing } from '../src/screens/macros/pressing.svelte';

const total = Number(new URLSearchParams(location.search).get('rows') ?? 2000);
const table = tableDef({
  ident: 'invoices',
  display_name: 'Invoices',
  fields: [
    { ident: 'customer', display_name: 'Customer', field_type: { kind: 'text' }, required: true },
    { ident: 'amount', display_name: 'Amount', field_type: { kind: 'decimal', scale: 2 } },
  ],
});
const rows = new Map<number, { version: number; values: Value[] }>();
function fill(): void {
  rows.clear();
  for (let i = 1; i <= total; i++)
    rows.set(i, {
      version: 1,
      values: [
        { type: 'text', value: `Customer ${i}` },
        { type: 'decimal', value: `${i}.50` },
      ],
    });
}
const rowOf = (id: number): Row => row({ id, version: rows.get(id)!.version, values: rows.get(id)!.values });
const macro = savedMacro({ name: 'Zero', steps: [{ step: 'set_field', field: 'amount', formula: '0' }] });
const unknown = new Set<string>();

function answer(c: Command): Response {
  const a = (c.args ?? {}) as Record<string, unknown>;
  switch (c.command) {
    case 'describe_table':
      return { response: 'table', data: table };
    case 'query_rows': {
      const offset = a.offset as number;
      const ids = [...rows.keys()].slice(offset, offset + (a.limit as number));
      return { response: 'rows', data: { columns: ['customer', 'amount'], rows: ids.map(rowOf), offset, total: rows.size, table_total: rows.size } };
    }
    case 'read_records':
      return { response: 'records', data: { columns: ['customer', 'amount'], rows: (a.ids as number[]).filter((id) => rows.has(id)).map(rowOf) } };
    case 'found_ids':
      return { response: 'ids', data: [...rows.keys()] };
    case 'lock_record':
      return { response: 'lock', data: { yours: true, holder: '' } };
    case 'unlock_record':
      return { response: 'done' };
    case 'commit_edit': {
      let updated = 0;
      for (const e of a.edits as { edit: string; id: number; values: Record<string, Value> }[]) {
        const r = rows.get(e.id);
        if (e.edit !== 'update' || !r) continue;
        if (e.values.amount) r.values = [r.values[0]!, e.values.amount];
        r.version++;
        updated++;
      }
      return { response: 'committed', data: { inserted: [], updated, deleted: 0 } };
    }
    case 'list_macros':
      return { response: 'macros', data: [{ macro, created_at: '', updated_at: '' }] };
    case 'list_relationships':
      return { response: 'relationships', data: [] };
    case 'list_forms':
      return { response: 'forms', data: [] };
    case 'list_variables':
      return { response: 'variables', data: [] };
    default:
      unknown.add(c.command);
      throw { error: 'internal', data: { message: `the bench engine does not answer ${c.command}` } };
  }
}

provideHost({ execute: async (c) => answer(c) });
setUpLanguage(['en']);

/** The loop through the step runner, the question answered at once. */
async function throughRunner(): Promise<number> {
  fill();
  await grid.open('invoices');
  const asked = $effect.root(() => {
    $effect(() => {
      if (pressing.asking) pressing.answerLoop('all');
    });
  });
  const start = performance.now();
  await stepRunner.runPressed([{ step: 'for_each_record', name: 'Zero' }], t);
  const took = performance.now() - start;
  asked();
  if (pressing.problem) throw new Error(pressing.problem);
  return took;
}

/** The same saves through the grid store: each record visited, its amount typed, and saved. */
async function throughGrid(): Promise<number> {
  fill();
  await grid.open('invoices');
  const start = performance.now();
  const ids = await grid.foundIds();
  const end = grid.visits.begin('invoices', () => {});
  for (const id of ids) {
    await grid.visits.visit('invoices', id);
    grid.edit(id, 'amount', { type: 'decimal', value: '0' });
    if (!(await grid.session.save({ table: 'invoices' }))) throw new Error(`record ${id} was not saved`);
  }
  await grid.visits.end();
  end();
  return performance.now() - start;
}

// Each path alone, for a profiler.
(window as unknown as { benchPaths: unknown }).benchPaths = { throughRunner, throughGrid };
(window as unknown as { runBench: () => Promise<unknown> }).runBench = async () => {
  const runner: number[] = [];
  const plain: number[] = [];
  // Alternated, so that a slower moment of the machine falls on both.
  for (let round = 0; round < 5; round++) {
    plain.push(await throughGrid());
    runner.push(await throughRunner());
  }
  const zeroed = [...rows.values()].every((r) => r.values[1]?.value === '0');
  return { runner, plain, zeroed, unknown: [...unknown] };
};
(window as unknown as { benchReady: boolean }).benchReady = true;
