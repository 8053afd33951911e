// Worked-out fields worked out on the page from a record being edited: which ones a change reaches, and their values.
import { describe, expect, it } from 'vitest';
import type { FieldDef, TableDef, Value } from '../../../wire/protocol';
import { compileWorkedOut, dependentsOf, freshWorkedOut } from './workedOut';
import { fieldDef, tableDef } from '../../../testing/records';

const field = (ident: string, field_type: FieldDef['field_type'], extra: Partial<FieldDef> = {}): FieldDef =>
  fieldDef({
    ident,
    display_name: ident[0]!.toUpperCase() + ident.slice(1),
    field_type,
    ...extra,
  });

const orders: TableDef = tableDef({
  ident: 'orders',
  display_name: 'Orders',
  fields: [
    field('qty', { kind: 'integer' }),
    field('price', { kind: 'decimal', scale: 2, currency: null }),
    field('note', { kind: 'text', max_len: null }),
    field('total', { kind: 'decimal', scale: 2, currency: null }, { calculated: true, formula: '[Qty] * [Price]' }),
    field('shout', { kind: 'text', max_len: null }, { calculated: true, formula: 'UPPER([Note])' }),
    field('gone', { kind: 'integer' }, { calculated: true, formula: '[No such field] + 1' }),
    field('blank', { kind: 'integer' }, { calculated: true, formula: ' ' }),
    field('lines', { kind: 'decimal', scale: 2, currency: null }, { calculated: true, formula: 'SUMOF(Lines, Amount)' }),
  ],
});

const n = (value: number): Value => ({ type: 'integer', value });
const d = (value: string): Value => ({ type: 'decimal', value });
const text = (value: string): Value => ({ type: 'text', value });

describe('worked-out fields on the page', () => {
  const worked = compileWorkedOut(orders);

  it('works out only the fields whose own formula it can: not one that no longer compiles, nor a summary', () => {
    expect(worked.map((w) => w.ident)).toEqual(['total', 'shout']);
  });

  it.each([
    ['the quantity', ['qty'], ['total']],
    ['the note', ['note'], ['shout']],
    ['both', ['price', 'note'], ['total', 'shout']],
    ['a field no formula reads', ['gone'], []],
    ['nothing', [], []],
  ])('a change of %s reaches %j', (_, changed, reached) => {
    expect(dependentsOf(worked, new Set(changed)).map((w) => w.ident)).toEqual(reached);
  });

  it('works out the reached fields on the values as shown, and leaves the others to the engine', () => {
    const values = { qty: n(3), price: d('2.50'), note: text('hi'), total: d('5.00'), shout: text('HI') };
    expect([...freshWorkedOut(worked, values, new Set(['qty']))]).toEqual([['total', d('7.50')]]);
  });

  it('works out every worked-out field of a new record', () => {
    const values = { qty: n(2), price: d('1.25'), note: text('new') };
    expect(Object.fromEntries(freshWorkedOut(worked, values, null))).toEqual({ total: d('2.50'), shout: text('NEW') });
  });

  it('leaves a field alone when it reads a value the page does not hold', () => {
    expect(freshWorkedOut(worked, { qty: n(3) }, new Set(['qty'])).size).toBe(0);
  });

  it('works an empty value out as the engine would: the product with nothing is nothing', () => {
    expect(freshWorkedOut(worked, { qty: { type: 'null' }, price: d('2.50') }, new Set(['qty'])).get('total')).toEqual({ type: 'null' });
  });
});
