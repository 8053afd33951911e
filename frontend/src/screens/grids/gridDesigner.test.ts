import { beforeEach, describe, expect, it } from 'vitest';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import type { TableDef } from '../../wire/protocol';
import type { Grid } from '../../wire/generated/commands';
import { navigation } from '../../app/window/navigation.svelte';
import { GridDesignerStore } from './gridDesigner.svelte';
import { fieldsInGridOrder, gridsList, sameGridName } from '../../app/designs/gridsList.svelte';
import { fieldDef, tableDef } from '../../testing/records';

const times = { created_at: '2026-01-01 10:00:00', updated_at: '2026-01-01 10:00:00' };
const people: TableDef = tableDef({
  ident: 'people',
  display_name: 'People',
  fields: [
    fieldDef({ ident: 'name', display_name: 'Name', field_type: { kind: 'text', max_len: null }, required: true }),
    fieldDef({ ident: 'phone', display_name: 'Phone', field_type: { kind: 'text', max_len: null } }),
    fieldDef({ ident: 'town', display_name: 'Town', field_type: { kind: 'text', max_len: null } }),
    fieldDef({ ident: 'code', display_name: 'Code', field_type: { kind: 'integer' }, required: true, counts: { start: 1, step: 1 } }),
  ],
});

function engine(stored: Grid[]) {
  return fakeHost({
    list_grids: () => ({ response: 'grids', data: stored.map((grid) => ({ grid, ...times })) }),
    save_grid: (args) => {
      const grid = args.grid as Grid;
      if (args.rename_from == null && stored.some((g) => sameGridName(g.name, grid.name))) {
        throw { error: 'invalid', data: { message: 'taken', said: { key: 'grid.taken', params: { name: grid.name } } } };
      }
      const at = stored.findIndex((g) => g.name === args.rename_from);
      if (at >= 0) stored[at] = grid;
      else stored.push(grid);
      return { response: 'grid', data: grid };
    },
    delete_grid: (args) => {
      stored.splice(
        stored.findIndex((g) => g.name === args.name),
        1,
      );
      return { response: 'grid_deleted', data: { steps: 0 } };
    },
  });
}

describe('the grid designer', () => {
  beforeEach(() => {
    resetHost();
    gridsList.forget();
  });

  it('matches names and orders fields as the engine does', () => {
    expect(sameGridName('  Phone List ', 'phone list')).toBe(true);
    const grid = { name: 'G', columns: [{ field: 'town' }, { field: 'hidden' }, { field: 'name' }] };
    expect(fieldsInGridOrder(grid, people.fields).map((f) => f.ident)).toEqual(['town', 'name']);
  });

  it('ticks to the right end, unticks back into display order, and moves among the ticked', async () => {
    engine([]);
    const store = new GridDesignerStore(async () => people);
    await store.open('new', 'people');
    expect(store.name).toBe('');
    store.tickAll(false);
    expect(store.ready).toBe(false);
    expect(store.leftRequired.map((f) => f.ident)).toEqual(['name']);
    store.tick('town', true);
    store.tick('name', true);
    expect(store.shown.map((r) => r.field.ident)).toEqual(['town', 'name']);
    store.tick('town', false);
    store.tick('town', true);
    store.move('town', -1);
    store.move('town', -1);
    expect(store.shown.map((r) => r.field.ident)).toEqual(['town', 'name']);
    expect(store.rows.filter((r) => !r.on).map((r) => r.field.ident)).toEqual(['phone', 'code']);
    store.moveTo(0, 1);
    expect(store.shown.map((r) => r.field.ident)).toEqual(['name', 'town']);
    expect(store.leftRequired).toEqual([]);
  });

  it('makes, changes, renames, copies and deletes, showing the result', async () => {
    const stored: Grid[] = [];
    const sent = engine(stored);
    const store = new GridDesignerStore(async () => people);
    await store.open('new', 'people');
    store.name = ' Narrow ';
    store.tick('code', false);
    store.tick('town', false);
    expect(await store.save()).toBe(true);
    expect(sent.named('save_grid')[0]!.args).toEqual({
      table: 'people',
      grid: { name: 'Narrow', columns: [{ field: 'name' }, { field: 'phone' }] },
      rename_from: null,
    });
    expect(navigation.view).toMatchObject({ screen: 'table', table: 'people', grid: 'Narrow' });
    expect(store.asking).toBeNull();

    await store.open('change', 'people', 'narrow');
    expect(store.shown.map((r) => r.field.ident)).toEqual(['name', 'phone']);
    store.move('phone', -1);
    expect(await store.save()).toBe(true);
    expect(sent.named('save_grid')[1]!.args).toMatchObject({ grid: { columns: [{ field: 'phone' }, { field: 'name' }] }, rename_from: 'Narrow' });

    await store.open('duplicate', 'people', 'Narrow');
    store.name = 'Narrow (copy)';
    expect(await store.save()).toBe(true);
    expect(sent.named('save_grid')[2]!.args).toMatchObject({ grid: { name: 'Narrow (copy)' }, rename_from: null });

    await store.open('duplicate', 'people', 'Narrow');
    expect(await store.save()).toBe(false);
    expect(store.error).toMatchObject({ cause: { error: 'invalid' } });
    expect(store.asking).not.toBeNull();

    navigation.openTable('people', null, 'Narrow');
    await store.open('delete', 'people', 'Narrow');
    expect(await store.save()).toBe(true);
    expect(navigation.view).toMatchObject({ screen: 'table', table: 'people' });
    expect(navigation.view.grid ?? null).toBeNull();
    expect(gridsList.forTable('people').map((s) => s.grid.name)).toEqual(['Narrow (copy)']);
  });

  it('keeps dragged widths for everybody, whole, beside the widths kept before', async () => {
    const stored: Grid[] = [{ name: 'Wide', columns: [{ field: 'name', width: 200 }, { field: 'town' }] }];
    const sent = engine(stored);
    await gridsList.load('people');
    const store = new GridDesignerStore(async () => people);
    expect(await store.keepWidths('people', 'wide', { town: 150.6 })).toBeNull();
    expect(sent.named('save_grid')[0]!.args).toEqual({
      table: 'people',
      grid: {
        name: 'Wide',
        columns: [
          { field: 'name', width: 200 },
          { field: 'town', width: 151 },
        ],
      },
      rename_from: 'Wide',
    });
  });
});
