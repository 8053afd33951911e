// The message table's own screen: its messages newest first a page at a time, the search over subjects and
// addresses, only the latest answer shown, and the room its kept originals take.
import { afterEach, describe, expect, it } from 'vitest';
import type { Value } from '../../wire/protocol';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { messageTable, rowPage } from '../../testing/records';
import { MessageList, pageSize, partsOfRow, searchFind, valueIn } from './messageList.svelte';
import { storageSizeText } from './setupDraft';
import { MessagesStore } from './messages.svelte';

const setup = messageTable();

const text = (value: string): Value => ({ type: 'text', value });

/** An engine holding `count` messages, numbered from the newest, answering pages as the engine does. */
function mailbox(count: number) {
  return fakeHost({
    query_rows: ({ offset, limit, find }) => {
      const all = Array.from({ length: count }, (_, i) => ({ id: count - i, values: [text(`Subject ${i + 1}`)] }));
      const found = find ? all.filter((_, i) => i % 2 === 0) : all;
      const from = Number(offset ?? 0);
      return {
        response: 'rows',
        data: rowPage({ columns: ['f5'], rows: found.slice(from, from + Number(limit)), offset: from, total: found.length, table_total: count }),
      };
    },
  });
}

afterEach(() => resetHost());

describe('the messages of a message table', () => {
  it('are read newest first, a page at a time, and paged forwards and back within the total', async () => {
    const engine = mailbox(250);
    const list = new MessageList();
    await list.show(setup);
    expect(engine.named('query_rows')[0]!.args).toEqual({
      table: 't_mail',
      sort: [{ field: 'f1', descending: true }],
      offset: 0,
      limit: pageSize,
      find: null,
      early: false,
    });
    expect([list.rows.length, list.total, list.tableTotal, list.hasPrevious, list.hasNext]).toEqual([100, 250, 250, false, true]);
    await list.next();
    await list.next();
    expect([list.offset, list.rows.length, list.hasNext]).toEqual([200, 50, false]);
    await list.next();
    expect(engine.named('query_rows')).toHaveLength(3);
    await list.previous();
    expect([list.offset, list.hasPrevious]).toEqual([100, true]);
  });

  it('searches from the first page, and a page emptied under it goes back to the last page that has messages', async () => {
    const engine = mailbox(250);
    const list = new MessageList();
    await list.show(setup);
    await list.next();
    await list.next();
    await list.find('  Subject ');
    expect(engine.named('query_rows').at(-1)!.args.find).toEqual(searchFind(setup, 'Subject'));
    expect([list.offset, list.total, list.tableTotal]).toEqual([0, 125, 250]);
    await list.find('');
    await list.next();
    await list.next();
    // Messages deleted elsewhere leave 120: the third page is past the end.
    mailbox(120);
    await list.load();
    expect([list.offset, list.rows.length, list.total]).toEqual([100, 20, 120]);
  });

  it('shows another table from its first page without the search, and the same table again where it was', async () => {
    mailbox(250);
    const list = new MessageList();
    await list.show(setup);
    await list.find('x');
    await list.next();
    await list.show(setup);
    expect([list.offset, list.search]).toEqual([100, 'x']);
    await list.show({ ...setup, table: 't_other' });
    expect([list.offset, list.search]).toEqual([0, '']);
  });

  it('keeps only the latest answer when loads overlap, and a failure empties the rows', async () => {
    let release: (() => void) | null = null;
    let calls = 0;
    fakeHost({
      query_rows: async () => {
        calls++;
        if (calls === 1) await new Promise<void>((r) => (release = r));
        if (calls === 3) throw { error: 'denied', data: { action: 'read', said: null } };
        return { response: 'rows', data: rowPage({ columns: ['f5'], rows: [{ id: calls, values: [text(`answer ${calls}`)] }] }) };
      },
    });
    const list = new MessageList();
    const slow = list.show(setup);
    await list.load();
    release!();
    await slow;
    expect(list.rows.map((r) => r.id)).toEqual([2]);
    await list.load();
    expect([list.rows, (list.failure as { kind?: string }).kind, list.loading]).toEqual([[], 'denied', false]);
  });
});

describe('what the screen reads of a row', () => {
  it("takes a part by its field's column, nothing for a field the page lacks, and words every part", () => {
    const row = {
      id: 4,
      version: 1,
      values: [text('Order 7'), text('ann@example.com')],
      audit: { created_at: null, created_by: null, updated_at: null, updated_by: null },
    };
    expect(valueIn(['f5', 'f2'], row, 'f2')).toEqual(text('ann@example.com'));
    expect(valueIn(['f5', 'f2'], row, 'f9')).toEqual({ type: 'null' });
    const parts = partsOfRow(setup, (field) => valueIn(['f5', 'f2'], row, field));
    expect([parts.subject, parts.from, parts.to]).toEqual(['Order 7', 'ann@example.com', '']);
  });

  it('searches subject, sender and receivers for a text, and a blank search is no find', () => {
    expect(searchFind(setup, '   ')).toBeNull();
    expect(searchFind(setup, ' ann ')?.requests?.map((r) => r.criteria?.[0])).toEqual(
      ['f5', 'f2', 'f3', 'f4'].map((field) => ({ field, test: 'contains', value: 'ann' })),
    );
  });
});

describe('the room kept originals take', () => {
  const say = (unit: 'mb' | 'gb', n: string) => `${n} ${unit}`;
  it.each([
    [0, '1 mb'],
    [1, '1 mb'],
    [1_048_576, '1 mb'],
    [1_048_577, '2 mb'],
    [1023 * 1_048_576, '1,023 mb'],
    [1024 * 1_048_576, '1.0 gb'],
    [1536 * 1_048_576, '1.5 gb'],
  ])('%i bytes are %s', (bytes, expected) => {
    expect(storageSizeText(bytes, 'en', say)).toBe(expected);
  });
});

describe('deleting the message in the viewer', () => {
  it('sends the delete with the version, closes the viewer and has the panels read again', async () => {
    let reread = 0;
    const engine = fakeHost(
      { commit_edit: () => ({ response: 'committed', data: { inserted: [], updated: 0, deleted: 1 } }) },
      { areas: { panels: { noticed: () => false, rereadAll: async () => void reread++ } } as never },
    );
    const store = new MessagesStore();
    store.view(setup, 9, { subject: 'Hi' }, 4);
    store.askDelete(true);
    expect(store.viewed?.asking).toBe(true);
    expect(await store.deleteViewed()).toBe(true);
    expect(engine.named('commit_edit')[0]!.args).toEqual({ table: 't_mail', edits: [{ edit: 'delete', id: 9, version: 4 }] });
    expect([store.viewed, reread]).toEqual([null, 1]);
  });

  it('keeps the viewer open with the refusal, and never deletes a record it cannot name exactly', async () => {
    const engine = fakeHost({
      commit_edit: () => {
        throw { error: 'stale', data: { table: 't_mail', rows: [9] } };
      },
    });
    const store = new MessagesStore();
    store.view(setup, 9, {}, 4);
    store.askDelete(true);
    expect(await store.deleteViewed()).toBe(false);
    expect([store.viewed?.asking, (store.viewed?.failure as { kind?: string }).kind]).toEqual([false, 'stale']);
    store.view(setup, 10, {}, null);
    expect(await store.deleteViewed()).toBe(false);
    expect(engine.named('commit_edit')).toHaveLength(1);
  });
});
