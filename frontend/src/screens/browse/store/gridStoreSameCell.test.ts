// Two people typing into one record over the page's own engine: the person here (Ben) opens a cell of Ann's
// record while Clara, at another page, types into it and saves. The same field typed by both is a conflict
// shown with both answers, whoever held the record at Ben's first key; different fields are both kept without
// a word.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { EngineCommand, Value } from '../../../wire/generated/commands';
import { BrowserEngine } from '../../../engine/browser/browserEngine';
import { fakeHost } from '../../../testing/fakeHost';
import { schema } from '../../../app/schema.svelte';
import { GridStore } from './grid.svelte';
import { resetAroundEachTest } from './gridStoreTestKit';

resetAroundEachTest();

const text = (value: string): Value => ({ type: 'text', value });
const clara = 'Clara Clerk';

async function office() {
  const e = new BrowserEngine();
  e.actingAs('Ben Booker');
  const run = async (command: EngineCommand) => (await e.execute(command)) as { data: { ident: string; fields: { ident: string }[] } };
  const people = (
    await run({
      command: 'create_table',
      args: {
        display_name: 'People',
        fields: [
          { display_name: 'Notes', field_type: { kind: 'text' } },
          { display_name: 'Town', field_type: { kind: 'text' } },
        ],
      },
    })
  ).data;
  const [notes, town] = people.fields.map((f) => f.ident) as [string, string];
  await run({ command: 'commit_edit', args: { table: people.ident, edits: [{ edit: 'insert', values: { [notes]: text('Called'), [town]: text('Oslo') } }] } });
  const host = fakeHost((c) => e.execute(c));
  await schema.load();
  const store = new GridStore();
  await store.open(people.ident);
  const table = people.ident;
  const fields = { notes, town };
  const stored = () => {
    const values = e.state.tables.get(table)!.rows[0]!.values;
    return { notes: (values[notes] as { value: string }).value, town: (values[town] as { value: string }).value };
  };
  // Clara's page as Ben's hears of it: her first key holds the record, her save lets go of it and is read again.
  const claraTakes = () => {
    e.seedLock(table, 1, clara);
    store.marks.markBusy(1, clara);
  };
  const claraSaves = async (field: 'notes' | 'town', value: string) => {
    e.seedUnlock(table, 1);
    e.runAs(clara, {
      command: 'commit_edit',
      args: { table, edits: [{ edit: 'update', id: 1, version: e.state.tables.get(table)!.rows[0]!.version, values: { [fields[field]]: text(value) } }] },
    });
    store.marks.markFreed(1);
    await store.paging.read();
  };
  return { e, host, store, fields, stored, claraTakes, claraSaves };
}

describe('two people in one record', () => {
  beforeEach(() => vi.useRealTimers());

  // When Ben's first key comes: while Clara holds the record (in an editor opened before she took it, or opened by
  // that key), after her save has landed in an editor opened before it, or on the free record, which Ben then holds
  // (her save stands for one made after his hold lapsed, a desk asleep).
  const firstKeys = [
    { firstKey: 'while Clara holds the record', order: ['open', 'clara takes', 'key', 'clara saves'] },
    { firstKey: 'while she holds it, the editor opened by that key', order: ['clara takes', 'key', 'clara saves'] },
    { firstKey: 'after her save landed, in an editor opened before it', order: ['open', 'clara takes', 'clara saves', 'key'] },
    { firstKey: 'on the free record', order: ['open', 'key', 'clara saves'] },
  ];

  it.each(firstKeys)('the same field typed at both pages, the first key $firstKey, is a conflict with both answers', async ({ order }) => {
    const { store, fields, stored, claraTakes, claraSaves } = await office();
    for (const step of order) {
      if (step === 'open') store.openTyping(1, fields.notes);
      else if (step === 'clara takes') claraTakes();
      else if (step === 'key') store.beginTyping(1, fields.notes);
      else await claraSaves('notes', 'Called [first]');
    }
    store.edit(1, fields.notes, text('Called [second]'));
    expect(await store.session.save()).toBe(false);
    expect(stored().notes).toBe('Called [first]');
    expect(store.session.saveError?.kind).toBe('stale');
    expect(store.session.conflicts.map((c) => ({ by: c.by, answers: c.fields.map((f) => [f.mine, f.theirs]) }))).toEqual([
      { by: clara, answers: [[text('Called [second]'), text('Called [first]')]] },
    ]);
    // Ben keeps his own, knowing what he writes over.
    store.session.keepMine(1);
    expect(await store.session.save()).toBe(true);
    expect(stored().notes).toBe('Called [second]');
  });

  it.each(firstKeys)('different fields typed at both pages, the first key $firstKey, are both kept without a word', async ({ order }) => {
    const { store, fields, stored, claraTakes, claraSaves } = await office();
    for (const step of order) {
      if (step === 'open') store.openTyping(1, fields.notes);
      else if (step === 'clara takes') claraTakes();
      else if (step === 'key') store.beginTyping(1, fields.notes);
      else await claraSaves('town', 'Bergen');
    }
    store.edit(1, fields.notes, text('Called [second]'));
    expect(await store.session.save()).toBe(true);
    expect(store.session.conflicts).toEqual([]);
    expect(stored()).toEqual({ notes: 'Called [second]', town: 'Bergen' });
  });

  it('a value refused because Clara took the record after the editor opened says so; one left as it was says nothing', async () => {
    const { store, fields, claraTakes, claraSaves } = await office();
    // Ben's page hears of her hold before his first key, so no lock of his is asked for and none is refused.
    store.openTyping(1, fields.notes);
    claraTakes();
    store.beginTyping(1, fields.notes);
    store.edit(1, fields.notes, text('Called'));
    expect(store.session.lockedBy[1]).toBeUndefined();
    store.beginTyping(1, fields.notes);
    store.edit(1, fields.notes, text('Called [second]'));
    expect(store.session.dirty).toBe(false);
    expect(store.session.lockedBy[1]).toBe(clara);
    // Her save lets go of the record, and the note goes with her hold, as a refused lock's does.
    await claraSaves('town', 'Bergen');
    expect(store.session.lockedBy[1]).toBeUndefined();
  });

  it('a value typed while Clara holds the record and left before she lets go is not taken, and holds nothing after', async () => {
    const { host, store, fields, claraTakes, claraSaves } = await office();
    claraTakes();
    store.beginTyping(1, fields.notes);
    store.edit(1, fields.notes, text('Called [second]'));
    expect(store.session.dirty).toBe(false);
    await claraSaves('town', 'Bergen');
    // A change of another field, typed back, lets go of the record: nothing of the refused typing is left holding it.
    store.edit(1, fields.town, text('Paris'));
    store.edit(1, fields.town, text('Bergen'));
    await vi.waitFor(() => expect(host.named('unlock_record')).toHaveLength(1));
    expect(store.session.holds(store.table!, 1)).toBe(false);
  });
});
