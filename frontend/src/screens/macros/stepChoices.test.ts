// The lists the steps editor offers: a table's finds and grids, and none of a table left while they were read.
import { afterEach, describe, expect, it } from 'vitest';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { StepChoices } from './stepChoices.svelte';

const times = { created_at: '2026-01-01 10:00:00', updated_at: '2026-01-01 10:00:00' };

describe('the steps editor choices', () => {
  afterEach(() => resetHost());

  it('keeps the lists of the table asked for last, even when the former table answers after it', async () => {
    let answerItems: () => void = () => {};
    const itemsAsked = new Promise<void>((resolve) => (answerItems = resolve));
    fakeHost({
      list_finds: async ({ table }) => {
        if (table === 'items') await itemsAsked;
        return { response: 'finds', data: [{ name: `Find of ${table}`, find: { requests: [] }, ...times }] };
      },
      list_grids: ({ table }) => ({ response: 'grids', data: [{ grid: { name: `Grid of ${table}`, columns: [] }, ...times }] }),
    });
    const choices = new StepChoices();
    choices.forTable('items');
    choices.forTable('orders');
    await new Promise((r) => setTimeout(r, 0));
    answerItems();
    await new Promise((r) => setTimeout(r, 0));
    expect([choices.finds, choices.grids]).toEqual([['Find of orders'], ['Grid of orders']]);
    choices.forTable(null);
    expect([choices.finds, choices.grids]).toEqual([[], []]);
  });
});
