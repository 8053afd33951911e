// What the grid store's tests share: a table of people, a fake engine that pages through them, and
// the resets around each test.
import { afterEach, beforeEach, vi } from 'vitest';
import { fakeHost, resetHost, type Answers } from '../../../testing/fakeHost';
import type { Response, Row, Value } from '../../../wire/protocol';
import { schema } from '../../../app/schema.svelte';
import { relationships } from '../../../app/relationships.svelte';
import { GridStore } from './grid.svelte';
import { audit, tableDef } from '../../../testing/records';

export const people = tableDef({
  ident: 'people',
  display_name: 'People',
  fields: [
    { ident: 'name', display_name: 'Name', field_type: { kind: 'text' } },
    { ident: 'visits', display_name: 'Visits', field_type: { kind: 'integer' } },
    { ident: 'joined', display_name: 'Joined', field_type: { kind: 'date' }, default_value: { default: 'today' } },
  ],
});

export const text = (value: string): Value => ({ type: 'text', value });
export const whole = (value: number): Value => ({ type: 'integer', value });

export function row(id: number | bigint, version = 1, name = `P${id}`): Row {
  return { id, version, values: [text(name), whole(0), { type: 'null' }], audit: audit({ updated_by: 'Ann' }) };
}

export type Handler = (args: Record<string, unknown>) => Response | Promise<Response>;

/** A fake engine: answers by command name; every request is kept in `sent`. */
export function fakeEngine(total: number, handlers: Answers = {}) {
  let rowsFor = (offset: number, limit: number): Row[] => Array.from({ length: Math.max(0, Math.min(limit, total - offset)) }, (_, i) => row(offset + i + 1));
  const defaults: Answers = {
    describe_table: () => ({ response: 'table', data: people }),
    query_rows: (a) => ({
      response: 'rows',
      data: {
        columns: ['name', 'visits', 'joined'],
        rows: rowsFor(Number(a.offset ?? 0), a.limit),
        offset: a.offset ?? 0,
        total,
        table_total: total,
      },
    }),
    lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
    unlock_record: () => ({ response: 'done' }),
    commit_edit: () => ({ response: 'committed', data: { inserted: [], updated: 0, deleted: 0 } }),
  };
  const { sent, named } = fakeHost({ ...defaults, ...handlers });
  return {
    sent,
    named,
    setRows: (f: typeof rowsFor) => (rowsFor = f),
  };
}

export async function opened(total = 3, handlers: Record<string, Handler> = {}) {
  const engine = fakeEngine(total, handlers);
  const store = new GridStore();
  await store.open('people');
  return { engine, store };
}

export const settle = () => new Promise((r) => setTimeout(r, 0));

/** Each test starts on an empty schema and ends with the host and the clock put back. */
export function resetAroundEachTest(): void {
  beforeEach(() => {
    schema.reset();
    relationships.reset();
  });
  afterEach(() => {
    vi.useRealTimers();
    resetHost();
  });
}
