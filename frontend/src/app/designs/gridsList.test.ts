import { describe, expect, it } from 'vitest';
import { fakeHost } from '../../testing/fakeHost';
import { grid } from '../../testing/records';
import { gridsList } from './gridsList.svelte';
import { onLanding } from '../landing.svelte';

describe('the saved grids of the tables looked at', () => {
  it('are forgotten when another database lands, so the news of its designs never asks for the last one’s tables', async () => {
    const { named } = fakeHost({
      list_grids: () => ({ response: 'grids', data: [{ grid: grid({ name: 'Narrow', columns: [] }), created_at: '', updated_at: '' }] }),
    });
    await gridsList.load('pears');
    await gridsList.reloadAll('first');
    expect(named('list_grids').map((c) => c.args)).toEqual([{ table: 'pears' }, { table: 'pears' }]);
    for (const forget of onLanding) forget();
    expect(gridsList.has('pears')).toBe(false);
    await gridsList.reloadAll('second');
    expect(named('list_grids')).toHaveLength(2);
  });
});
