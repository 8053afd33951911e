import { describe, expect, it } from 'vitest';
import { HostError } from '../../../engine/errors';
import type { CommandError, FieldDef, TableDef, Value } from '../../../wire/protocol';
import { joinFills, nearValue, noNewReason, refusalHint, typeable } from './panelRules';
import { fieldDef, tableDef } from '../../../testing/records';

const field = (ident: string, more: Partial<FieldDef> = {}): FieldDef =>
  fieldDef({ ident, display_name: ident.toUpperCase(), field_type: { kind: 'text', max_len: null }, ...more });
const orders: TableDef = tableDef({ ident: 'orders', display_name: 'Orders', fields: [field('person'), field('what'), field('total', { calculated: true })] });
const people: FieldDef[] = [field('code'), field('name')];
const text = (value: string): Value => ({ type: 'text', value });

describe('whether a panel offers a new row', () => {
  it.each([
    {
      why: 'a role that may not add',
      far: { ...orders, rights: { create: false, update: true, delete: true } },
      farFields: ['person'],
      key: 'panel.noNew.rights',
    },
    { why: 'a join on the related record number', far: orders, farFields: ['_id'], key: 'panel.noNew.recordNumber' },
    { why: 'a join field hidden from the role', far: orders, farFields: ['secret'], key: 'panel.noNew.hidden' },
    { why: 'a worked-out join field', far: orders, farFields: ['total'], key: 'panel.noNew.workedOut' },
    { why: 'a read-only join field', far: { ...orders, fields: [field('person', { read_only: true })] }, farFields: ['person'], key: 'panel.noNew.readOnly' },
    { why: 'a near join field the grid does not show', far: orders, farFields: ['person'], nearFields: ['hidden'], key: 'panel.noNew.nearHidden' },
    { why: 'an empty near join value', far: orders, farFields: ['person'], value: text('  '), key: 'panel.noNew.emptyKey' },
    { why: 'nothing in the way', far: orders, farFields: ['person'], key: null },
  ])('$why', ({ far, farFields, nearFields = ['code'], value = text('A1'), key }) => {
    const reason = noNewReason(far, { table: 'people', fields: nearFields }, { table: 'orders', fields: farFields }, people, ', ', () => value);
    expect(reason?.key ?? null).toBe(key);
  });

  it('names a field the role cannot see as the relationship names it, else by its ident', () => {
    const names = { near: ['Code', 'Name'], far: ['Person', 'Secret'] };
    const farHidden = noNewReason(
      orders,
      { table: 'people', fields: ['code', 'name'] },
      { table: 'orders', fields: ['person', 'secret'] },
      people,
      ', ',
      null,
      names,
    );
    expect(farHidden).toEqual({ key: 'panel.noNew.hidden', params: { table: 'Orders', field: 'Secret' } });
    const nearHidden = noNewReason(orders, { table: 'people', fields: ['code', 'kept'] }, { table: 'orders', fields: ['person', 'what'] }, people, ', ', null, {
      near: ['Code', 'Kept back'],
      far: [],
    });
    expect(nearHidden).toEqual({ key: 'panel.noNew.nearHidden', params: { table: 'Orders', field: 'Kept back' } });
    expect(noNewReason(orders, { table: 'people', fields: ['kept'] }, { table: 'orders', fields: ['person'] }, people, ', ', null)?.params.field).toBe('kept');
  });

  it('names the empty near fields by their display names', () => {
    const reason = noNewReason(orders, { table: 'people', fields: ['code', 'name'] }, { table: 'orders', fields: ['person', 'what'] }, people, ', ', () => ({
      type: 'null',
    }));
    expect(reason).toEqual({ key: 'panel.noNew.emptyKey', params: { table: 'Orders', fields: 'CODE, NAME' } });
  });
});

describe('the values a new panel row is joined by', () => {
  it('takes the record id for "_id" and the read column for other fields, leaving unknown ones out', () => {
    const valueOf = (ident: string) => nearValue(ident, 7, ['code'], [text('A1')]);
    expect(joinFills({ table: 'people', fields: ['_id', 'code', 'gone'] }, { table: 'orders', fields: ['person', 'code', 'other'] }, valueOf)).toEqual({
      person: { type: 'integer', value: 7 },
      code: text('A1'),
    });
  });

  it('never types into worked-out, read-only or join fields', () => {
    expect(
      [field('what'), field('total', { calculated: true }), field('x', { summarises: true }), field('y', { read_only: true }), field('person')].map((f) =>
        typeable(f, ['person']),
      ),
    ).toEqual([true, false, false, false, false]);
  });

  it('types into a field the engine describes with its flags off', () => {
    const plain = field('person', { calculated: false, summarises: false, read_only: false });
    expect(typeable({ ...plain, ident: 'what' }, ['person'])).toBe(true);
    const far = tableDef({ ident: 'orders', display_name: 'Orders', fields: [plain] });
    expect(noNewReason(far, { table: 'people', fields: ['_id'] }, { table: 'orders', fields: ['person'] }, [], ', ', null)).toBeNull();
  });
});

describe('the hint under a refused row', () => {
  const refusal = (cause: CommandError) => new HostError('no', cause);
  it.each([
    { cause: { error: 'invalid', data: { message: 'bad', said: { key: 'check.tooLong', params: {} }, at: 0 } }, hint: 'panel.refusedHint' },
    { cause: { error: 'conflict', data: { what: 'dup', said: { key: 'unique.taken', params: {} }, at: 0 } }, hint: 'panel.refusedHint' },
    { cause: { error: 'conflict', data: { what: 'held', said: { key: 'lock.heldBy', params: {} }, at: 0 } }, hint: 'panel.retryHint' },
    { cause: { error: 'invalid', data: { message: 'down', said: { key: 'maintenance.on', params: {} }, at: null } }, hint: 'panel.retryHint' },
    { cause: { error: 'internal', data: { message: 'disk' } }, hint: 'panel.retryHint' },
  ])('$cause.error $cause.data.said.key → $hint', ({ cause, hint }) => {
    expect(refusalHint(refusal(cause as CommandError))).toBe(hint);
  });
});
