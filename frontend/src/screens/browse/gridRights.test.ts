import { describe, expect, it } from 'vitest';
import type { FieldDef, TableDef } from '../../wire/protocol';
import { fieldTakesTyping, firstTypedField, gridOffers } from './gridRights';
import { fieldDef, tableDef } from '../../testing/records';

type RecordRights = TableDef['rights'];

const field = (ident: string, more: Partial<FieldDef> = {}): FieldDef => fieldDef({ ident, ...more });
const table = (rights: RecordRights): TableDef => tableDef({ ident: 't', rights });
const all = { create: true, update: true, delete: true };

describe('what the grid offers', () => {
  it('follows the rights of the table', () => {
    expect(gridOffers(table({ create: false, update: true, delete: false }))).toEqual({ add: false, change: true, remove: false });
    expect(gridOffers(null)).toEqual({ add: false, change: false, remove: false });
  });

  it.each([
    ['a plain field of a record', field('a'), all, false, true],
    ['a read-only field', field('a', { read_only: true }), all, false, false],
    ['a read-only field of a new record', field('a', { read_only: true }), all, true, false],
    ['a worked-out field', field('a', { calculated: true }), all, true, false],
    ['a summary', field('a', { summarises: true }), all, false, false],
    ['a record without the right to change', field('a'), { ...all, update: false }, false, false],
    ['a new record with the right to add but not change', field('a'), { ...all, update: false }, true, true],
    ['a new record without the right to add', field('a'), { ...all, create: false }, true, false],
  ])('%s', (_name, f, rights, draft, takes) => {
    expect(fieldTakesTyping(f, gridOffers(table(rights)), draft)).toBe(takes);
  });

  it('starts a new record in the first field typed into, past worked-out, read-only and numbered ones', () => {
    const counts = { start: 1, step: 1, letters: 'INV-', digits: 4 };
    const fields = [field('total', { calculated: true }), field('number', { counts }), field('kept', { read_only: true }), field('customer')];
    expect(firstTypedField(fields, gridOffers(table(all)))).toBe(3);
    expect(firstTypedField([field('number', { counts })], gridOffers(table(all)))).toBe(0);
    expect(firstTypedField([field('total', { calculated: true })], gridOffers(table(all)))).toBe(-1);
  });
});
