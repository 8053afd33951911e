import { afterEach, describe, expect, it } from 'vitest';
import { FindAgainStore } from './findAgain.svelte';
import type { FindInput } from '../wire/protocol';
import { app } from './appStore.svelte';
import { navigation } from './window/navigation.svelte';

afterEach(() => {
  app.report = null;
  navigation.reset();
});

describe('the find-again store', () => {
  const find: FindInput = { requests: [{ criteria: [{ field: 'name', test: 'is', value: { type: 'text', value: 'Ann' } }] }] };

  it('keeps the last find of each table of each database', () => {
    const store = new FindAgainStore();
    store.remember('people', { requests: [] }, null);
    store.remember('people', find, 'Ann');
    store.remember('people', null, null);
    expect([store.lastFor('people'), store.lastFor('orders')]).toEqual([{ table: 'people', find, name: 'Ann' }, null]);
    app.report = { database: '/other.velk' } as typeof app.report;
    expect(store.lastFor('people')).toBeNull();
  });

  it('opens the find screen of a table only when it has a last find', () => {
    const store = new FindAgainStore();
    expect(store.open('people', 'Card')).toBe(false);
    expect(navigation.view.screen).not.toBe('find');
    store.remember('people', find, null);
    expect(store.open('people', 'Card')).toBe(true);
    expect(navigation.view).toEqual({ screen: 'find', table: 'people', form: 'Card' });
  });
});
