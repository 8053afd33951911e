import { describe, expect, it, vi } from 'vitest';
import type { EngineCommand, RowEdit } from '../../wire/generated/commands';
import { answerKinds } from '../../wire/generated/commands';
import { BrowserEngine, browserCommandKinds } from './browserEngine';
import { bookshopSeed } from './seeds/bookshop';
import { branchesSeed } from './seeds/branches';

const failure = async (p: Promise<unknown>) => {
  try {
    await p;
  } catch (e) {
    return e as { error: string; data: { said?: { key: string; params: Record<string, string> } | null; at?: number; rows?: unknown[] } };
  }
  throw new Error('it answered');
};

function small(options = {}) {
  const e = new BrowserEngine(options);
  const t = e.createTable('Things', [
    { display_name: 'Name', field_type: { kind: 'text', max_len: 20 }, required: true },
    { display_name: 'Count', field_type: { kind: 'integer' } },
  ]);
  e.seedRules(t, 'count', [{ rule: 'between', from: { type: 'integer', value: 0 }, to: { type: 'integer', value: 9 } }]);
  e.seedRows(t, [{ name: { type: 'text', value: 'first' } }, { name: { type: 'text', value: 'second' } }]);
  return { e, t };
}

describe('BrowserEngine', () => {
  it('answers every command kind of the command table', () => {
    expect(browserCommandKinds.sort()).toEqual(Object.keys(answerKinds).sort());
  });

  it('tells a user no news of a table the role cannot read, as the host keeps it from a desk', async () => {
    const { e, t } = small();
    const other = e.createTable('Others', [{ display_name: 'Label', field_type: { kind: 'text' } }]);
    e.seedGrant('User', t, { read: false, create: false, update: false, delete: false });
    await e.execute({ command: 'commit_edit', args: { table: t, edits: [{ edit: 'insert', values: { name: { type: 'text', value: 'third' } } }] } });
    await e.execute({ command: 'commit_edit', args: { table: other, edits: [{ edit: 'insert', values: { label: { type: 'text', value: 'seen' } } }] } });
    const tables = async () => {
      const news = await e.execute({ command: 'catch_up', args: { seen: 0 } });
      return news.response === 'news' ? news.data.notices.map((n) => ('table' in n ? n.table : n.notice)) : [];
    };
    expect(await tables()).toEqual([t, other]);
    (e.options as { as?: 'owner' | 'user' }).as = 'user';
    expect(await tables()).toEqual([other]);
  });

  it('tells a user whose role narrows a table of the deletions of records it showed only, as the host does', async () => {
    const { e, t } = small();
    e.seedGrant('User', t, { read: true, create: true, update: true, delete: true }, {}, "Name <> 'second'");
    const seen = e.state.told;
    const rows = await e.execute({ command: 'found_ids', args: { table: t, sort: [] } });
    const ids = rows.response === 'ids' ? rows.data.map(Number) : [];
    expect(ids.length).toBe(2);
    const edits: RowEdit[] = ids.map((id) => ({ edit: 'delete', id, version: 0 }));
    await e.execute({ command: 'commit_edit', args: { table: t, edits } });
    const deleted = async () => {
      const news = await e.execute({ command: 'catch_up', args: { seen } });
      return news.response === 'news' ? news.data.notices.flatMap((n) => (n.notice === 'row_deleted' ? [Number(n.id)] : [])) : [];
    };
    expect(await deleted()).toEqual(ids);
    (e.options as { as?: 'owner' | 'user' }).as = 'user';
    expect(await deleted()).toEqual([ids[0]]);
  });

  it('refuses a user a schema change before looking the table up, and still lists tables', async () => {
    const e = bookshopSeed({ as: 'user' });
    e.seedGrant('User', e.tableNamed('Customers'), { read: true, create: false, update: false, delete: false });
    const refused = await failure(e.execute({ command: 'drop_table', args: { table: 'no_such' } }));
    expect(refused.error).toBe('denied');
    expect(refused.data.said?.key).toBe('denied.schema');
    const listed = await e.execute({ command: 'list_tables' });
    expect(listed.response).toBe('tables');
  });

  it('holds changes back while someone else has the database closed, but lets reading on', async () => {
    const { e, t } = small();
    e.seedMaintenance('Mo');
    const commit = await failure(
      e.execute({ command: 'commit_edit', args: { table: t, edits: [{ edit: 'insert', values: { name: { type: 'text', value: 'x' } } }] } }),
    );
    expect(commit.data.said).toEqual({ key: 'maintenance.closed', params: { holder: 'Mo' } });
    expect((await e.execute({ command: 'query_rows', args: { table: t, limit: 5 } })).response).toBe('rows');
    const enter = await failure(e.execute({ command: 'enter_maintenance', args: {} }));
    expect(enter.error).toBe('conflict');
    expect(enter.data.said?.key).toBe('maintenance.alreadyClosed');
  });

  it('catches up from the news ring and starts over past what it keeps', async () => {
    const { e, t } = small();
    const told = e.state.told;
    const none = await e.execute({ command: 'catch_up', args: { seen: told } });
    expect(none).toEqual({ response: 'news', data: { high: told, start_over: false, notices: [] } });
    for (let i = 0; i < 1001; i++) e.seedLock(t, 1, 'Mo');
    const lost = await e.execute({ command: 'catch_up', args: { seen: 0 } });
    expect(lost.response === 'news' && lost.data.start_over).toBe(true);
  });

  it('undoes the whole commit when its second edit breaks a rule, and names that edit', async () => {
    const { e, t } = small();
    const refused = await failure(
      e.execute({
        command: 'commit_edit',
        args: {
          table: t,
          edits: [
            { edit: 'insert', values: { name: { type: 'text', value: 'ok' } } },
            { edit: 'update', id: 1, version: 0, values: { count: { type: 'integer', value: 12 } } },
          ],
        },
      }),
    );
    expect(refused.data.at).toBe(1);
    expect(refused.data.said?.key).toBe('rule.between');
    expect(e.state.tables.get(t)!.rows).toHaveLength(2);
    expect(e.state.tables.get(t)!.nextId).toBe(3);
  });

  it('never gives a deleted record id out again', async () => {
    const { e, t } = small();
    await e.execute({ command: 'commit_edit', args: { table: t, edits: [{ edit: 'delete', id: 2, version: 0 }] } });
    const added = await e.execute({
      command: 'commit_edit',
      args: { table: t, edits: [{ edit: 'insert', values: { name: { type: 'text', value: 'new' } } }] },
    });
    expect(added).toEqual({ response: 'committed', data: { inserted: [3], updated: 0, deleted: 0 } });
  });

  it('answers stale for an edit of an older version and lock.held for a record another person edits', async () => {
    const { e, t } = small();
    // An update that sets nothing is no edit, so only the one that sets a value is stale, as on the host.
    const edits: RowEdit[] = [
      { edit: 'update', id: 1, version: 4, values: { count: { type: 'integer', value: 3 } } },
      { edit: 'update', id: 2, version: 4, values: {} },
    ];
    const stale = await failure(e.execute({ command: 'commit_edit', args: { table: t, edits } }));
    expect(stale).toEqual({ error: 'stale', data: { table: t, rows: [1] } });
    e.seedLock(t, 1, 'Mo');
    const held = await failure(e.execute({ command: 'commit_edit', args: { table: t, edits: [{ edit: 'update', id: 1, version: 0, values: {} }] } }));
    expect(held.data.said).toEqual({ key: 'lock.held', params: { holder: 'Mo' } });
  });

  it('plays an older host: set_field_shown needs 1.7.2, and a text that is no version counts as 1.4.1', async () => {
    for (const hostVersion of ['1.6.0', 'latest']) {
      const { e, t } = small({ hostVersion });
      const refused = await failure(e.execute({ command: 'set_field_shown', args: { table: t, field: 'count', shown: { separator: true } } }));
      expect(refused.data.said?.key).toBe('net.olderHost');
    }
    const { e, t } = small({ hostVersion: 'latest' });
    expect((await e.execute({ command: 'describe_table', args: { table: t } })).response).toBe('table');
  });

  it('sends an older host a report on the found set as the report’s own choice of records', async () => {
    const e = bookshopSeed({ hostVersion: '1.6.0' });
    const invoices = e.tableNamed('Invoices');
    const found = { requests: [{ criteria: [{ field: 'paid', test: 'is' as const, value: { type: 'boolean' as const, value: false } }] }] };
    const ran = await e.execute({
      command: 'run_report',
      args: { report: { name: 'Unpaid', table: invoices, found_set: true, layout: { layout: 'list', columns: [{ field: 'number' }] } }, found },
    });
    expect(ran.response === 'ran' && [ran.data.total_rows, ran.data.report.records.records, ran.data.report.found_set]).toEqual([5, 'only', false]);
  });

  it('gives a user the role User’s rights on records, hidden and read-only fields', async () => {
    const e = bookshopSeed({ as: 'user' });
    const customers = e.tableNamed('Customers');
    e.seedGrant('User', customers, { read: true, create: false, update: true, delete: false }, { notes: 'hidden', balance: 'read_only' }, 'Balance > 500');
    const def = await e.execute({ command: 'describe_table', args: { table: customers } });
    if (def.response !== 'table') throw new Error('no table');
    expect(def.data.rights).toEqual({ create: false, update: true, delete: false, narrowed: true }); // the role's filter narrows its records
    expect(def.data.fields.map((f) => f.ident)).not.toContain('notes');
    expect(def.data.fields.find((f) => f.ident === 'balance')?.read_only).toBe(true);
    const page = await e.execute({ command: 'query_rows', args: { table: customers, limit: 50 } });
    expect(page.response === 'rows' && page.data.total).toBe(8);
    const add = await failure(
      e.execute({ command: 'commit_edit', args: { table: customers, edits: [{ edit: 'insert', values: { name: { type: 'text', value: 'Zed' } } }] } }),
    );
    expect(add.data.said?.key).toBe('denied.addRecords');
    const change = await failure(
      e.execute({
        command: 'commit_edit',
        args: { table: customers, edits: [{ edit: 'update', id: 7, version: 0, values: { balance: { type: 'decimal', value: '1.00' } } }] },
      }),
    );
    expect(change.data.said?.key).toBe('sight.readOnlyField');
  });

  it('rejects with the configured value when failing, after the delay', async () => {
    vi.useFakeTimers();
    try {
      const e = new BrowserEngine({ delay: 700, failing: { error: 'internal', data: { message: 'database is locked' } } });
      let settled: unknown = null;
      e.execute({ command: 'ping', args: { token: 'x' } }).catch((v) => (settled = v));
      await vi.advanceTimersByTimeAsync(699);
      expect(settled).toBeNull();
      await vi.advanceTimersByTimeAsync(1);
      expect(settled).toEqual({ error: 'internal', data: { message: 'database is locked' } });
    } finally {
      vi.useRealTimers();
    }
  });

  it('throws a seed mistake as an ordinary exception', () => {
    const e = bookshopSeed();
    expect(() => e.tableNamed('Nowhere')).toThrow(Error);
    expect(() => e.seedRows(e.tableNamed('Customers'), [{ nowhere: { type: 'null' } }])).toThrow(Error);
  });

  it('guards CSV cells a spreadsheet would run as formulas', async () => {
    const e = new BrowserEngine({ onExport: vi.fn() });
    const t = e.createTable('Cells', [{ display_name: 'Text', field_type: { kind: 'text' } }]);
    e.seedRows(
      t,
      ['=1+1', '+cmd', '-5', '@sum', 'plain'].map((value) => ({ text: { type: 'text', value } })),
    );
    const out = await e.execute({ command: 'export_csv_text', args: { table: t } });
    expect(out.response === 'csv_text' && out.data.text).toBe("\uFEFFText\r\n'=1+1\r\n'+cmd\r\n-5\r\n'@sum\r\nplain\r\n");
  });

  it('refuses a variable find everywhere but save_find', async () => {
    const { e, t } = small();
    const find = { requests: [{ criteria: [{ field: 'count', variable: '_var_x', test: 'is' as const, value: { type: 'null' as const } }] }] };
    const refused = await failure(e.execute({ command: 'query_rows', args: { table: t, find, limit: 1 } }));
    expect(refused.data.said?.key).toBe('variable.findSent');
    // Saving it names a variable the table has.
    expect((await failure(e.execute({ command: 'save_find', args: { table: t, name: 'v', find } }))).data.said?.key).toBe('variable.noSuch');
    await e.execute({ command: 'save_variable', args: { table: t, name: 'x', field_type: { kind: 'integer' } } });
    expect((await e.execute({ command: 'save_find', args: { table: t, name: 'v', find } })).response).toBe('done');
  });

  it('checks the plain criteria of a variable find before the note for older desks goes in', async () => {
    const { e, t } = small();
    await e.execute({ command: 'save_variable', args: { table: t, name: 'x', field_type: { kind: 'integer' } } });
    // The second request gets a text note on the number field the variable is compared with.
    const find = {
      requests: [
        { criteria: [{ field: 'count', variable: '_var_x', test: 'is' as const, value: { type: 'null' as const } }] },
        { criteria: [{ field: 'count', test: 'more_than' as const, value: { type: 'integer' as const, value: 3 } }] },
      ],
    };
    expect((await e.execute({ command: 'save_find', args: { table: t, name: 'v', find } })).response).toBe('done');
    const listed = await e.execute({ command: 'list_finds', args: { table: t } });
    const kept = listed.response === 'finds' ? listed.data.at(0)?.find : null;
    expect(kept?.requests.at(1)?.criteria).toHaveLength(2);
    expect((await e.execute({ command: 'save_find', args: { table: t, name: 'v', rename_from: 'v', find: kept! } })).response).toBe('done');
    const again = await e.execute({ command: 'list_finds', args: { table: t } });
    expect(again.response === 'finds' && again.data.at(0)?.find).toEqual(kept);
    const wrong = { requests: [...find.requests, { criteria: [{ field: 'count', test: 'is' as const, value: { type: 'text' as const, value: 'many' } }] }] };
    expect((await failure(e.execute({ command: 'save_find', args: { table: t, name: 'w', find: wrong } }))).data.said?.key).toBe('value.wrongType');
  });

  it('publishes schema_changed after a schema command and nothing after a failed one', async () => {
    const { e, t } = small();
    const before = e.state.told;
    await failure(e.execute({ command: 'add_field', args: { table: t, field: { display_name: 'Name', field_type: { kind: 'text' } } } }));
    expect(e.state.told).toBe(before);
    await e.execute({ command: 'add_field', args: { table: t, field: { display_name: 'Other', field_type: { kind: 'text' } } } });
    expect(e.state.news.at(-1)?.notice).toEqual({ notice: 'schema_changed' });
  });

  it('builds the bookshop and the branches as the seeds describe them', async () => {
    const e = bookshopSeed();
    const tables = await e.execute({ command: 'list_tables' });
    expect(tables.response === 'tables' && tables.data.map((t) => [t.display_name, t.field_count])).toEqual([
      ['Customers', 6],
      ['Invoice Lines', 4],
      ['Invoices', 5],
    ]);
    const counts = ['Customers', 'Invoices', 'Invoice Lines'].map((n) => e.state.tables.get(e.tableNamed(n))!.rows.length);
    expect(counts).toEqual([26, 18, 44]);
    const b = branchesSeed();
    const staff = await b.execute({ command: 'related_rows', args: { relationship: 'Staff', table: b.tableNamed('Branches'), id: 1, limit: 10 } });
    expect(staff.response === 'rows' && staff.data.total).toBe(2);
  });

  it('holds a page to 1…1,000 records, as the host does', async () => {
    const { e, t } = small();
    e.seedRows(
      t,
      Array.from({ length: 1001 }, (_, i) => ({ name: { type: 'text', value: `n${i}` } })),
    );
    const rows = async (limit: number, offset = 0) => {
      const page = await e.execute({ command: 'query_rows', args: { table: t, offset, limit } });
      return page.response === 'rows' ? page.data.rows.length : -1;
    };
    expect(await rows(5000)).toBe(1000);
    expect(await rows(1001, 2)).toBe(1000);
    expect(await rows(0)).toBe(1);
    expect(await rows(1000, 1000)).toBe(3);
  });

  it('sorts a page of records by a text field', async () => {
    const e = bookshopSeed();
    const command: EngineCommand = { command: 'query_rows', args: { table: e.tableNamed('Customers'), sort: [{ field: 'name', descending: true }], limit: 2 } };
    const page = await e.execute(command);
    expect(page.response === 'rows' && page.data.rows.map((r) => r.id)).toEqual([26, 25]);
  });

  it('sorts again after any change to the records a kept order was sorted from', async () => {
    const e = bookshopSeed();
    const c = e.tableNamed('Customers');
    const first = async () => {
      const page = await e.execute({ command: 'query_rows', args: { table: c, sort: [{ field: 'name', descending: false }], limit: 1 } });
      return page.response === 'rows' ? page.data.rows[0]!.id : null;
    };
    const version = (id: number) => e.state.tables.get(c)!.rows.find((r) => r.id === id)!.version;
    expect(await first()).toBe(1);
    await e.execute({
      command: 'commit_edit',
      args: { table: c, edits: [{ edit: 'update', id: 2, version: version(2), values: { name: { type: 'text', value: 'Aaron Abbot' } } }] },
    });
    expect(await first()).toBe(2);
    // A commit that fails puts the records back as they were, and the order follows.
    const refused = e.execute({
      command: 'commit_edit',
      args: {
        table: c,
        edits: [
          { edit: 'update', id: 3, version: version(3), values: { name: { type: 'text', value: 'Aa' } } },
          { edit: 'update', id: 4, version: version(4), values: { name: { type: 'text', value: '' } } },
        ],
      },
    });
    await expect(refused).rejects.toMatchObject({ error: 'invalid', data: { at: 1 } });
    expect(await first()).toBe(2);
    await e.execute({ command: 'commit_edit', args: { table: c, edits: [{ edit: 'delete', id: 2, version: version(2) }] } });
    expect(await first()).toBe(1);
    await e.execute({ command: 'restore_deleted', args: { table: c, ids: [2] } });
    expect(await first()).toBe(2);
  });
});
