// The grid store's save over the page's own engine rather than a stand-in: one commit asks about
// stranded records and lands, the person's "save anyway" sends it once more, a colleague's change
// between the look and the save is what the question names, and records that a save took out of the
// person's sight are told of after one reading.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { EngineCommand, Value } from '../../../wire/generated/commands';
import { BrowserEngine } from '../../../engine/browser/browserEngine';
import { fakeHost } from '../../../testing/fakeHost';
import { schema } from '../../../app/schema.svelte';
import { GridStore } from './grid.svelte';
import { resetAroundEachTest } from './gridStoreTestKit';

resetAroundEachTest();

const text = (value: string): Value => ({ type: 'text', value });
const whole = (value: number): Value => ({ type: 'integer', value });

// People of two towns; Ann has two orders, Bob none. Signed in with the role User, the person sees
// only the people of Oslo.
async function office(asUser = false) {
  const e = new BrowserEngine();
  // This release's engine; a test may have it answer as an older host once the office is made.
  e.actingAs('Local user');
  const run = async (command: EngineCommand) => {
    const answer = await e.execute(command);
    return answer as { response: string; data: { ident: string; fields: { ident: string }[] } };
  };
  const people = (
    await run({
      command: 'create_table',
      args: {
        display_name: 'People',
        fields: [
          { display_name: 'Name', field_type: { kind: 'text' } },
          { display_name: 'Town', field_type: { kind: 'text' } },
        ],
      },
    })
  ).data;
  const orders = (await run({ command: 'create_table', args: { display_name: 'Orders', fields: [{ display_name: 'Who', field_type: { kind: 'integer' } }] } }))
    .data;
  const [name, town] = people.fields.map((f) => f.ident);
  const who = orders.fields[0]!.ident;
  await run({
    command: 'commit_edit',
    args: {
      table: people.ident,
      edits: [
        { edit: 'insert', values: { [name!]: text('Ann'), [town!]: text('Oslo') } },
        { edit: 'insert', values: { [name!]: text('Bob'), [town!]: text('Oslo') } },
      ],
    },
  });
  await run({ command: 'commit_edit', args: { table: orders.ident, edits: [1, 1].map((id) => ({ edit: 'insert', values: { [who]: whole(id) } })) } });
  await run({
    command: 'save_relationship',
    args: { relationship: { name: 'Their orders', from: { table: people.ident, fields: ['_id'] }, to: { table: orders.ident, fields: [who] } } },
  });
  if (asUser) {
    const all = { read: true, create: true, update: true, delete: true };
    await run({ command: 'grant', args: { role: 'User', table: people.ident, permissions: all, filter: "Town = 'Oslo'" } });
    await run({ command: 'grant', args: { role: 'User', table: orders.ident, permissions: all } });
    const made = await e.execute({ command: 'create_user', args: { login: 'uma', display_name: 'Uma User', password: 'a long password', role: 'User' } });
    e.signIn(Number(made.data), 'Uma User', true);
  }
  const host = fakeHost((c) => e.execute(c));
  await schema.load();
  const store = new GridStore();
  await store.open(people.ident);
  const stored = () => [...e.state.tables.get(people.ident)!.rows].map((r) => (r.values[name!] as { value: string }).value);
  return { e, host, store, people: people.ident, orders: orders.ident, name: name!, town: town!, who, stored };
}

describe('the grid store over the page’s own engine', () => {
  beforeEach(() => vi.useRealTimers());

  it('asks once before a deletion strands records, and sends it again when the person saves anyway', async () => {
    const { host, store, stored } = await office();
    store.toggleDelete(1);
    const saving = store.session.save();
    await vi.waitFor(() => expect(store.session.stranding).not.toBeNull());
    expect(store.session.stranding!.stranded).toEqual([{ how: 'deleting', record: 'Ann', fields: [], count: 2, table: 'Orders' }]);
    expect(stored()).toEqual(['Ann', 'Bob']);
    store.session.answerStranding(true);
    expect(await saving).toBe(true);
    expect(stored()).toEqual(['Bob']);
    expect(host.named('commit_edit').map((c) => c.args.refuse_stranding === true)).toEqual([true, false]);
    expect(host.named('related_rows')).toEqual([]);
  });

  it('at a host older than the question in the commit, asks record by record first, in the same words', async () => {
    const { e, host, store, stored } = await office();
    e.options.hostVersion = '1.7.4';
    store.toggleDelete(1);
    const saving = store.session.save();
    await vi.waitFor(() => expect(store.session.stranding).not.toBeNull());
    expect(store.session.stranding!.stranded).toEqual([{ how: 'deleting', record: 'Ann', fields: [], count: 2, table: 'Orders' }]);
    store.session.answerStranding(true);
    expect(await saving).toBe(true);
    expect(stored()).toEqual(['Bob']);
    // The first commit never left the desk: the older host is not sent what it would pass over.
    expect(host.named('commit_edit').map((c) => c.args.refuse_stranding === true)).toEqual([true, false]);
    expect(host.named('related_rows').map((c) => c.args.id)).toEqual([1]);
  });

  it.each([
    {
      case: 'a colleague gives Bob an order after the page looked',
      colleague: true,
      question: [{ how: 'deleting', record: 'Bob', fields: [], count: 1, table: 'Orders' }],
    },
    { case: 'nobody else is at work', colleague: false, question: null },
  ])('when $case, the deletion of Bob asks what the commit would strand as it lands', async ({ colleague, question }) => {
    const { e, store, orders, who, stored } = await office();
    store.toggleDelete(2);
    if (colleague) e.runAs('Mo Colleague', { command: 'commit_edit', args: { table: orders, edits: [{ edit: 'insert', values: { [who]: whole(2) } }] } });
    const saving = store.session.save();
    if (question) {
      await vi.waitFor(() => expect(store.session.stranding).not.toBeNull());
      expect(store.session.stranding!.stranded).toEqual(question);
      store.session.answerStranding(false);
    }
    expect(await saving).toBe(!question);
    expect(store.session.stranding).toBeNull();
    expect(stored()).toEqual(question ? ['Ann', 'Bob'] : ['Ann']);
  });

  it.each([
    { case: 'a town outside what the person may see', field: 'town', value: 'Bergen', told: 1 },
    { case: 'a new name', field: 'name', value: 'Robert', told: 0 },
  ])('a save with $case says so only when the record left the person’s sight', async ({ field, value, told }) => {
    const { host, store, name, town } = await office(true);
    store.edit(2, field === 'town' ? town : name, text(value));
    expect(await store.session.save()).toBe(true);
    expect(store.session.savedOutOfSight).toBe(told);
    expect(host.named('locate_record')).toEqual([]);
    expect(host.named('read_records')).toHaveLength(told);
  });
});
