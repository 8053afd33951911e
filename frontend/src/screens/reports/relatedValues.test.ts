import { describe, expect, it } from 'vitest';
import type { Item } from '../../wire/generated/commands';
import { RelatedValues } from './relatedValues.svelte';

const at = { x: 0, y: 0, w: 10, h: 2 };
const items: Item[] = [
  { item: 'field', field: 'town', at, label: null, label_at: 'above', style_name: null, via: 'Lives in', read_only: true, label_width: 'third' },
  { item: 'related', relationship: 'Orders', columns: ['total'], at, sort: null, read_only: true },
];
const page = (values: string[]) => ({
  columns: ['town', 'total'],
  rows: values.map((v, i) => ({
    id: i,
    version: 1,
    values: [
      { type: 'text', value: v },
      { type: 'text', value: `${v}!` },
    ],
    audit: {},
  })),
  offset: 0,
  total: values.length + 5,
  table_total: 0,
});

describe('values read through relationships', () => {
  it('keeps at most six fetches in flight, and counts a failed single value as no related record', async () => {
    let inFlight = 0;
    let most = 0;
    const related = new RelatedValues(async (relationship, _table, id) => {
      inFlight++;
      most = Math.max(most, inFlight);
      await new Promise((r) => setTimeout(r, 1));
      inFlight--;
      if (relationship === 'Lives in' && id === 2) throw new Error('gone');
      return page([`v${id}`]) as never;
    });
    await related.read('people', [1, 2, 3, 4, 5, 6, 7, 8], items);
    expect(most).toBe(6);
    expect(related.values[RelatedValues.key(1, 0)]).toEqual({ type: 'text', value: 'v1' });
    expect(related.values[RelatedValues.key(2, 0)]).toBeNull();
    expect(related.panels[RelatedValues.key(3, 1)]).toMatchObject({ columns: ['total'], rows: [[{ type: 'text', value: 'v3!' }]], total: 6 });
  });

  it('drops what an older pass fetched once a newer one starts', async () => {
    let release: () => void = () => {};
    let calls = 0;
    const related = new RelatedValues(async (_r, _t, id) => {
      calls++;
      if (calls === 1) await new Promise<void>((r) => (release = r));
      return page([`v${id}`]) as never;
    });
    const older = related.read('people', [1], items.slice(0, 1));
    const newer = related.read('people', [9], items.slice(0, 1));
    await newer;
    release();
    await older;
    expect(Object.keys(related.values)).toEqual([RelatedValues.key(9, 0)]);
  });
});
