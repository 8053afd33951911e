import { describe, expect, it, vi } from 'vitest';
import { EngineClient, engineClient, provideHost } from './client';
import { HostError, SaidError, toHostError } from './errors';
import { askAgainAfter, importWait } from './importWait.svelte';
import type { Command, Response, RowEdit } from '../wire/protocol';
import { find as findOf, form as formOf, macro as macroOf, report, savedFind, tableDef, tableSummary } from '../testing/records';

function fakeHost(answer: (c: Command) => Response | Promise<Response>) {
  const sent: Command[] = [];
  const client = new EngineClient({
    execute: async (c) => {
      sent.push(c);
      return answer(c);
    },
  });
  return { client, sent };
}

const customers = tableDef({
  ident: 'customers',
  display_name: 'Customers',
  fields: [{ ident: 'visits', display_name: 'Visits', field_type: { kind: 'integer' } }],
});

const committed = { inserted: [], updated: 0, deleted: 0 };

describe('the engine client', () => {
  it('sends requests without arguments without "args" and unwraps the answer', async () => {
    const { client, sent } = fakeHost(() => ({ response: 'tables', data: [tableSummary({ ident: 't', display_name: 'T' })] }));
    expect(await client.tables()).toEqual([tableSummary({ ident: 't', display_name: 'T' })]);
    expect(sent).toEqual([{ command: 'list_tables' }]);
  });

  it('fails with a plain error on an answer of another kind', async () => {
    const { client } = fakeHost(() => ({ response: 'done' }));
    await expect(client.info()).rejects.toThrow('asked for database and the host answered done');
    await expect(client.info()).rejects.not.toBeInstanceOf(HostError);
  });

  it('turns a text rejection into an internal HostError naming the command', async () => {
    const client = new EngineClient({ execute: () => Promise.reject('this window has closed') });
    const failure = await client.info().catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(HostError);
    expect((failure as HostError).kind).toBe('internal');
    expect((failure as HostError).cause).toEqual({ error: 'internal', data: { message: 'this window has closed' } });
    expect((failure as HostError).message).toBe('the host failed while running describe_database: this window has closed');
  });

  it('keeps a CommandError rejection whole', async () => {
    const stale = { error: 'stale' as const, data: { table: 'orders', rows: [1, 2, 3] } };
    const client = new EngineClient({ execute: () => Promise.reject(stale) });
    const failure = (await client.tables().catch((e: unknown) => e)) as HostError;
    expect(failure.cause).toEqual(stale);
    expect(failure.staleRows).toEqual([1, 2, 3]);
    expect(failure.message).toBe("3 row(s) in 'orders' changed since you read them");
  });

  it.each([
    ['9223372036854775808', true],
    ['-9223372036854775809', true],
    ['12x', true],
    ['-9223372036854775808', false],
    [' 42 ', false],
  ])('refuses an integer edit %j before sending: %s', async (text, refused) => {
    const { client, sent } = fakeHost((c) =>
      c.command === 'describe_table' ? { response: 'table', data: customers } : { response: 'committed', data: committed },
    );
    const edits: RowEdit[] = [{ edit: 'update', id: 1, version: 1, values: { visits: { type: 'integer', value: text } } }];
    const outcome = await client.commit('customers', edits).then(
      () => null,
      (e: unknown) => e,
    );
    if (refused) {
      expect(outcome).toBeInstanceOf(HostError);
      expect((outcome as HostError).cause).toEqual({
        error: 'invalid',
        data: {
          message: `'${text.trim()}' is out of range for Visits`,
          said: { key: 'value.outOfRange', params: { field: 'Visits', got: text.trim() } },
        },
      });
      expect(sent.map((c) => c.command)).toEqual(['describe_table']);
    } else {
      expect(outcome).toBeNull();
      expect(sent.map((c) => c.command)).toEqual(['commit_edit']);
    }
  });

  it('never checks integers sent as numbers, nor deletes', async () => {
    const { client, sent } = fakeHost(() => ({ response: 'committed', data: committed }));
    await client.commit('t', [
      { edit: 'update', id: 1, version: 1, values: { n: { type: 'integer', value: 1e20 } } },
      { edit: 'delete', id: 2, version: 1 },
    ]);
    expect(sent.map((c) => c.command)).toEqual(['commit_edit']);
  });

  it('builds the shown record from the wish and the field type', async () => {
    const { client, sent } = fakeHost(() => ({ response: 'table', data: customers }));
    await client.setFieldShown('t', 'f', { separator: false, date: 'year' }, { kind: 'decimal', scale: 2, currency: null });
    await client.setFieldShown('t', 'g', { separator: false, date: 'year' }, { kind: 'date' });
    await client.setFieldShown(
      't',
      'h',
      { separator: false },
      { kind: 'decimal', scale: 2, currency: { symbol: '$', after: false, places: 2, brackets: false } },
    );
    expect(sent.map((c) => (c.command === 'set_field_shown' ? c.args.shown : null))).toEqual([{ separator: false }, { date: 'year' }, {}]);
  });

  it('sends the found set only to a report that runs on one', async () => {
    const ran = {
      report: report({ name: 'a', table: 't' }),
      columns: [],
      column_fields: [],
      groups: [],
      total_rows: 0,
      listed_rows: 0,
      totals: [],
      crosstab: null,
      chart: null,
      answers: [],
    };
    const { client, sent } = fakeHost(() => ({ response: 'ran', data: ran }));
    const found = findOf({ requests: [{ criteria: [{ field: 'paid', test: 'empty' }], omit: false }] });
    const all = { records: 'all' } as const;
    const layout = { layout: 'letter', text: '' } as const;
    await client.runReport({ name: 'a', table: 't', layout, records: all }, [], found);
    await client.runReport({ name: 'b', table: 't', layout, records: all, every_record: true }, [], found);
    // A report that names no records covers them all too.
    await client.runReport({ name: 'c', table: 't', layout }, [], found);
    await client.runReport({ name: 'd', table: 't', layout, records: { records: 'saved', value: 'Late' } }, [], found);
    expect(sent.map((c) => c.args)).toEqual([
      { report: { name: 'a', table: 't', layout, records: all, found_set: true }, answers: [], found },
      { report: { name: 'b', table: 't', layout, records: all, every_record: true }, answers: [] },
      { report: { name: 'c', table: 't', layout, found_set: true }, answers: [], found },
      { report: { name: 'd', table: 't', layout, records: { records: 'saved', value: 'Late' } }, answers: [] },
    ]);
  });

  it('drops variable placeholders from saved finds', async () => {
    const placeholder = { field: 'a', test: 'is', value: { type: 'text', value: '(this find uses a variable: needs Velkora 1.7.4)' } } as const;
    const more = { test: 'more_than', value: { type: 'integer', value: 5 } } as const;
    const find = findOf({
      requests: [
        { criteria: [placeholder, { field: 'a', test: 'is', value: { type: 'null' }, variable: '_var_x', variable_test: more }], omit: false },
        { criteria: [placeholder], omit: true },
      ],
    });
    const { client } = fakeHost(() => ({ response: 'finds', data: [savedFind({ name: 'f', find, created_at: '' })] }));
    expect(await client.finds('t')).toEqual([
      // The second request was emptied while the first kept criteria: it stays, as the engine keeps it.
      {
        name: 'f',
        find: {
          requests: [
            { criteria: [{ field: 'a', ...more, variable: '_var_x' }], omit: false },
            { criteria: [], omit: true },
          ],
        },
        created_at: '',
      },
    ]);
  });

  it('unwraps variable steps inside each listed form and macro, keeping their times', async () => {
    const wrapped = { step: 'only_if', when: '', variable_step: { step: 'go_to_record', which: 'first' } } as const;
    const times = { created_at: '2026-12-01 09:00:00', updated_at: '2026-12-02 10:00:00' };
    const at = { x: 0, y: 0, w: 1, h: 1 };
    const form = formOf({ name: 'Card', items: [{ item: 'button', label: 'Go', at, steps: [wrapped] }] });
    const macro = macroOf({ name: 'First', steps: [wrapped], key: null });
    const { client } = fakeHost((c) =>
      c.command === 'list_forms' ? { response: 'forms', data: [{ form, ...times }] } : { response: 'macros', data: [{ macro, ...times }] },
    );
    expect(await client.forms('t')).toEqual([{ form: { ...form, items: [{ item: 'button', label: 'Go', at, steps: [wrapped.variable_step] }] }, ...times }]);
    expect(await client.macros('t')).toEqual([{ macro: { name: 'First', steps: [wrapped.variable_step], key: null }, ...times }]);
  });

  it('fails without a host adapter', () => {
    provideHost(null);
    expect(() => engineClient()).toThrow('no host has been provided');
  });
});

describe('page errors', () => {
  it('renders a SaidError in English as its message', () => {
    const e = new SaidError('engine.value.outOfRange', { got: '5', field: 'Age' });
    expect(e.message).toBe("'5' is out of range for Age");
  });

  it('passes a HostError through toHostError unchanged', () => {
    const e = toHostError('x');
    expect(toHostError(e)).toBe(e);
    expect(e.message).toBe('the host failed: x');
  });

  it('counts a sent command in the host error message', async () => {
    const execute = vi.fn(async () => {
      throw new Error('boom');
    });
    const failure = (await new EngineClient({ execute }).dropTable('t').catch((e: unknown) => e)) as HostError;
    expect(failure.message).toBe('the host failed while running drop_table: boom');
  });
});

describe('a request behind another person’s import', () => {
  const importing = {
    error: 'conflict' as const,
    data: { what: 'Waiting for Ana’s import into Orders to finish…', said: { key: 'net.importRunning', params: { holder: 'Ana', table: 'Orders' } } },
  };
  const pong = { response: 'pong', data: { token: 't' } } as Response;

  it.each([
    ['goes through once the import has ended', [importing, importing, pong], 'pong'],
    [
      'fails as the host then says, when the import ended in a refusal of its own',
      [importing, { error: 'denied' as const, data: { action: 'do that' } }],
      'denied',
    ],
  ])('%s, saying meanwhile whose import it waits for', async (_, answers, outcome) => {
    vi.useFakeTimers();
    importWait.reset();
    let asked = 0;
    const seen: (string | null)[] = [];
    const client = new EngineClient({
      execute: async () => {
        seen.push(importWait.waitingFor?.params?.holder ?? null);
        const answer = answers[asked++]!;
        if ('error' in answer) throw answer;
        return answer;
      },
    });
    const done = client.call('ping', { token: 't' }).then(
      () => 'pong',
      (e: unknown) => (e as HostError).kind,
    );
    await vi.advanceTimersByTimeAsync(askAgainAfter * answers.length);
    expect(await done).toBe(outcome);
    expect(asked).toBe(answers.length);
    // Not told before the first answer; told on every ask again; forgotten once the request has ended.
    expect(seen).toEqual([null, ...answers.slice(1).map(() => 'Ana')]);
    expect(importWait.waitingFor).toBeNull();
    vi.useRealTimers();
  });

  it('keeps saying so while any of several requests still waits', async () => {
    vi.useFakeTimers();
    importWait.reset();
    const left = { a: 1, b: 3 };
    const client = new EngineClient({
      execute: async (c) => {
        const token = (c as { args: { token: 'a' | 'b' } }).args.token;
        if (left[token]-- > 0) throw importing;
        return pong;
      },
    });
    const a = client.call('ping', { token: 'a' });
    const b = client.call('ping', { token: 'b' });
    await vi.advanceTimersByTimeAsync(askAgainAfter * 2 + 1);
    await a;
    expect(importWait.waitingFor?.key).toBe('net.importRunning');
    await vi.advanceTimersByTimeAsync(askAgainAfter * 2);
    await b;
    expect(importWait.waitingFor).toBeNull();
    vi.useRealTimers();
  });
});
