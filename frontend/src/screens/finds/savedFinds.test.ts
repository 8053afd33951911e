import { beforeEach, describe, expect, it } from 'vitest';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { findsList } from '../../app/designs/findsList.svelte';
import type { SavedFind } from '../../wire/generated/commands';
import { deleteSavedFind, findIsUsed, renameSavedFind, savedFindUsage } from './savedFinds';

const large: SavedFind = {
  name: 'Large',
  find: { requests: [{ omit: false, criteria: [{ field: 'f_total', test: 'more_than', value: { type: 'integer', value: 100 } }] }] },
  created_at: '2026-01-01 10:00:00',
};

describe('saved finds from the find screen', () => {
  beforeEach(() => resetHost());

  it('renames by saving the same find under the trimmed name in place of the old one, then reads the list again', async () => {
    let listed = [large];
    const sent = fakeHost({
      save_find: (args) => {
        listed = [{ ...large, name: args.name }];
        return { response: 'done' };
      },
      list_finds: () => ({ response: 'finds', data: listed }),
      list_tables: () => ({ response: 'tables', data: [] }),
    });
    expect(await renameSavedFind('t_orders', large, '  Big orders ')).toBe('Big orders');
    expect(sent.named('save_find')[0]!.args).toEqual({ table: 't_orders', name: 'Big orders', find: large.find, rename_from: 'Large' });
    expect(findsList.forTable('t_orders').map((f) => f.name)).toEqual(['Big orders']);
  });

  it('asks what uses a find, and deletes it', async () => {
    const sent = fakeHost({
      find_usage: () => ({ response: 'find_usage', data: { reports: ['Large orders'], forms: [], macros: [] } }),
      delete_find: () => ({ response: 'done' }),
      list_finds: () => ({ response: 'finds', data: [] }),
      list_tables: () => ({ response: 'tables', data: [] }),
    });
    const usage = await savedFindUsage('t_orders', 'Large');
    expect(findIsUsed(usage)).toBe(true);
    expect(findIsUsed({ reports: [], forms: [], macros: [] })).toBe(false);
    await deleteSavedFind('t_orders', 'Large');
    expect(sent.named('delete_find')[0]!.args).toEqual({ table: 't_orders', name: 'Large' });
    expect(findsList.forTable('t_orders')).toEqual([]);
  });
});
