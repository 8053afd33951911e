// A "show related records" step: the find of the records joined to the record on screen, from either side
// of the relationship, and each problem that stops it.
import { describe, expect, it } from 'vitest';
import type { Relationship, Value } from '../../wire/generated/commands';
import { relatedFind } from './relatedStep';

const text = (value: string): Value => ({ type: 'text', value });
const orders: Relationship = {
  name: 'Orders of customer',
  from: { table: 'customers', fields: ['no', 'shop'] },
  to: { table: 'orders', fields: ['customer', 'shop'] },
};
const byId: Relationship = { name: 'Notes', from: { table: 'customers', fields: ['_id'] }, to: { table: 'notes', fields: ['who'] } };
const values: Record<string, Value> = { no: text('C-7'), shop: { type: 'integer', value: 2 }, blank: text('  ') };
const label = (gathered: readonly Value[]) => `label of ${gathered.length}`;
const find = (rel: Relationship | null, table: string, valueOf: (f: string) => Value | undefined = (f) => values[f]) =>
  relatedFind(rel, rel?.name ?? 'Gone', table, 'Customers', 7, valueOf, label);

describe('the records a step shows through a relationship', () => {
  it('finds the far side by each join field, from either side, and the record id for "_id"', () => {
    expect(find(orders, 'customers')).toEqual({
      other: 'orders',
      find: {
        requests: [
          {
            criteria: [
              { field: 'customer', test: 'is', value: text('C-7') },
              { field: 'shop', test: 'is', value: { type: 'integer', value: 2 } },
            ],
            omit: false,
          },
        ],
      },
      joinValues: [text('C-7'), { type: 'integer', value: 2 }],
    });
    expect(find(orders, 'orders', (f) => (f === 'customer' ? text('C-7') : values[f]))).toMatchObject({ other: 'customers' });
    expect(find(byId, 'customers')).toMatchObject({
      other: 'notes',
      find: { requests: [{ criteria: [{ field: 'who', test: 'is', value: { type: 'integer', value: 7 } }], omit: false }] },
    });
  });

  it.each<[string, Relationship | null, string, (f: string) => Value | undefined, string, Record<string, string>]>([
    ['a relationship that is gone', null, 'customers', (f) => values[f], 'formView.noJoin', { name: 'Gone' }],
    [
      'a relationship between two other tables',
      orders,
      'invoices',
      (f) => values[f],
      'formView.steps.joinElsewhere',
      { name: 'Orders of customer', table: 'Customers' },
    ],
    [
      'a join field the role hides',
      orders,
      'customers',
      (f) => (f === 'shop' ? undefined : values[f]),
      'formView.steps.relatedHidden',
      { name: 'Orders of customer' },
    ],
    [
      'an empty join field, named by what was gathered',
      orders,
      'customers',
      (f) => (f === 'shop' ? { type: 'null' } : values[f]),
      'formView.steps.nothingRelated',
      { record: 'label of 1', name: 'Orders of customer' },
    ],
    [
      'a join text of blanks',
      orders,
      'customers',
      (f) => (f === 'no' ? values.blank : values[f]),
      'formView.steps.nothingRelated',
      { record: 'label of 0', name: 'Orders of customer' },
    ],
  ])('stops for %s', (_case, rel, table, valueOf, problem, params) => {
    expect(find(rel, table, valueOf)).toEqual({ problem, params });
  });
});
