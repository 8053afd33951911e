// The record the form shows, deleted by somebody else at another page, over the page's own engine: the form holds
// the place of the record that went and names it, shows no other record there until the person moves, and a move
// from that place goes to the records on either side of it. A record the person deleted themselves, or one the form
// does not show, moves nothing.
import { describe, expect, it } from 'vitest';
import type { EngineCommand, Value } from '../../../wire/generated/commands';
import { BrowserEngine } from '../../../engine/browser/browserEngine';
import { fakeHost } from '../../../testing/fakeHost';
import { schema } from '../../../app/schema.svelte';
import { safeId } from '../../../values/rowValues';
import { GridStore } from './grid.svelte';
import { resetAroundEachTest } from './gridStoreTestKit';

resetAroundEachTest();

const text = (value: string): Value => ({ type: 'text', value });
const names = ['Ada Lund', 'Ben Berg', 'Cleo Dahl', 'Dan Ek'];

/** Four people, shown one at a time at `at`; Clara, at another page, deletes as her page's engine would. */
async function formAt(at: number) {
  const e = new BrowserEngine();
  e.actingAs('Ben Booker');
  const run = async (command: EngineCommand) => (await e.execute(command)) as { data: { ident: string; fields: { ident: string }[] } };
  const made = (await run({ command: 'create_table', args: { display_name: 'People', fields: [{ display_name: 'Name', field_type: { kind: 'text' } }] } }))
    .data;
  const name = made.fields[0]!.ident;
  await run({ command: 'commit_edit', args: { table: made.ident, edits: names.map((n) => ({ edit: 'insert' as const, values: { [name]: text(n) } })) } });
  fakeHost((c) => e.execute(c));
  await schema.load();
  const store = new GridStore();
  await store.open(made.ident);
  await store.place.showForm(true);
  await store.place.showRecord(at);
  const idOf = (n: string) => e.state.tables.get(made.ident)!.rows.find((r) => (r.values[name] as { value: string }).value === n)!.id as number;
  /** Deletes a record at Clara's page; this page hears of it as the news tells it: the deletion, then the page read. */
  const claraDeletes = async (who: string) => {
    const id = idOf(who);
    const version = e.state.tables.get(made.ident)!.rows.find((r) => r.id === id)!.version;
    e.runAs('Clara Clerk', { command: 'commit_edit', args: { table: made.ident, edits: [{ edit: 'delete', id, version }] } });
    store.marks.markDeparted([id]);
    await store.paging.read();
  };
  const shown = () => {
    const row = store.place.currentRow;
    return row ? (store.cell(row, name) as { value: string }).value : null;
  };
  return { e, store, name, idOf, claraDeletes, shown };
}

describe('a record deleted at another page while the form shows it', () => {
  it.each([
    { move: 'next', then: 'Cleo Dahl' },
    { move: 'previous', then: 'Ada Lund' },
  ])('holds its place, names it and shows no other record until the person moves ($move)', async ({ move, then }) => {
    const { store, claraDeletes, shown, idOf } = await formAt(1);
    const id = idOf('Ben Berg');
    expect(shown()).toBe('Ben Berg');
    await claraDeletes('Ben Berg');
    expect(store.place.gone).toMatchObject({ id, name: 'Ben Berg', at: 2, total: 4 });
    // Nothing of Cleo's (who moved up into the place) is shown, so nothing typed can land in her record.
    expect(store.place.currentRow).toBeNull();
    expect(store.place.currentDraft).toBeNull();
    expect(store.place.canPrevious && store.place.canNext).toBe(true);
    // Other news read meanwhile keeps the place.
    await store.paging.read();
    expect(shown()).toBeNull();
    await (move === 'next' ? store.place.nextRecord() : store.place.previousRecord());
    expect(store.place.gone).toBeNull();
    expect(shown()).toBe(then);
  });

  it('at the last record, has no next one to go to, and goes back to the one before it', async () => {
    const { store, claraDeletes, shown } = await formAt(3);
    await claraDeletes('Dan Ek');
    expect(store.place.gone?.name).toBe('Dan Ek');
    expect(shown()).toBeNull();
    expect(store.place.canNext).toBe(false);
    await store.place.previousRecord();
    expect(shown()).toBe('Cleo Dahl');
  });

  it('moves nothing for a record the form does not show, above or below it, nor for one the person deleted here', async () => {
    for (const deleted of ['Ada Lund', 'Dan Ek']) {
      const other = await formAt(1);
      await other.claraDeletes(deleted);
      expect(other.store.place.gone).toBeNull();
      expect(other.shown()).toBe('Ben Berg');
    }

    // Deleted and saved here: the form goes on to the next record, as before.
    const { store, shown, idOf } = await formAt(1);
    const id = idOf('Ben Berg');
    store.toggleDelete(id);
    expect(await store.session.save()).toBe(true);
    store.marks.markDeparted([id]);
    await store.paging.read();
    expect(store.place.gone).toBeNull();
    expect(shown()).toBe('Cleo Dahl');
    expect(safeId(store.place.currentRow?.id)).toBe(idOf('Cleo Dahl'));
  });

  it('in the grid, a deleted record holds no place', async () => {
    const { store, claraDeletes } = await formAt(1);
    await store.place.showForm(false);
    await claraDeletes('Ben Berg');
    expect(store.place.gone).toBeNull();
  });
});
