// The grid's offer to put deleted records back after the design of their table changed, here or at another desk,
// and after a delete of more records than the engine keeps for putting back.
import { describe, expect, it } from 'vitest';
import type { FieldType, TableDef } from '../../../wire/protocol';
import { keptForUndo } from './deletedUndo.svelte';
import { opened, people, resetAroundEachTest, type Handler } from './gridStoreTestKit';

resetAroundEachTest();

const retyped = (ident: string, field_type: FieldType): TableDef => ({
  ...people,
  fields: people.fields.map((f) => (f.ident === ident ? { ...f, field_type } : f)),
});

describe('the grid store: undo after a change of design', () => {
  it('forgets the offer, saying why, when a field the deleted records held changed or went, and keeps it otherwise', async () => {
    const cases: { what: string; now: TableDef; stands: boolean }[] = [
      { what: 'nothing changed', now: people, stands: true },
      {
        what: 'a field renamed',
        now: { ...people, fields: people.fields.map((f) => (f.ident === 'visits' ? { ...f, display_name: 'Calls' } : f)) },
        stands: true,
      },
      { what: 'a field added', now: { ...people, fields: [...people.fields, { ...people.fields[0]!, ident: 'extra', display_name: 'Extra' }] }, stands: true },
      { what: 'a type changed', now: retyped('visits', { kind: 'number' }), stands: false },
      { what: 'a field dropped', now: { ...people, fields: people.fields.filter((f) => f.ident !== 'visits') }, stands: false },
    ];
    for (const c of cases) {
      let design = people;
      const restore: Handler = () => ({ response: 'committed', data: { inserted: [2], updated: 0, deleted: 0 } });
      const { engine, store } = await opened(3, { describe_table: () => ({ response: 'table', data: design }), restore_deleted: restore });
      store.toggleDelete(2);
      expect(await store.session.save(), c.what).toBe(true);
      expect(store.session.undoable, c.what).toEqual({ ids: [2] });
      // Changed at another desk a moment ago: the page has not heard of it when Undo is pressed.
      design = c.now;
      expect(await store.session.undo(), c.what).toBe(c.stands);
      expect(engine.named('restore_deleted').length, c.what).toBe(c.stands ? 1 : 0);
      expect(store.session.undoGone, c.what).toEqual(c.stands ? null : { key: 'grid.undoDesignChanged', table: 'People' });
      expect(store.session.undoable, c.what).toBe(null);
    }
  });

  it('forgets the offer as soon as the grid reads the changed design', async () => {
    let design = people;
    const { store } = await opened(3, { describe_table: () => ({ response: 'table', data: design }) });
    store.toggleDelete(3);
    await store.session.save();
    design = retyped('name', { kind: 'integer' });
    store.session.checkUndo(design);
    expect([store.session.undoable, store.session.undoGone]).toEqual([null, { key: 'grid.undoDesignChanged', table: 'People' }]);
    store.session.dismissUndo();
    expect(store.session.undoGone).toBe(null);
  });

  it('still offers Undo for a delete of many records within what is kept', async () => {
    const { store } = await opened(keptForUndo + 1);
    for (let id = 1; id <= 50; id++) store.toggleDelete(id);
    expect(store.session.deletingCount).toBe(50);
    await store.session.save();
    expect([store.session.undoable?.ids.length, store.session.undoGone]).toEqual([50, null]);
  });
});
