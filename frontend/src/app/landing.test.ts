import { describe, expect, it, vi } from 'vitest';
import { fakeHost } from '../testing/fakeHost';
import { app } from './appStore.svelte';
import { navigation } from './window/navigation.svelte';
import { landed } from './landing.svelte';

describe('the landing of another database', () => {
  it('forgets the table last worked in before the database is marked as changed, so no design of it is asked for', async () => {
    fakeHost({
      list_tables: () => ({ response: 'tables', data: [] }),
    });
    navigation.lastTable = 'pears';
    const seen: (string | null)[] = [];
    const switched = vi.spyOn(app, 'switched').mockImplementation(async () => void seen.push(navigation.lastTable));
    try {
      await landed({ database: '/b/Beta.vlk', display_name: 'Beta' } as never).catch(() => undefined);
      expect(seen).toEqual([null]);
    } finally {
      switched.mockRestore();
    }
  });
});
