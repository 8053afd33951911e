import { describe, expect, it } from 'vitest';
import { engineClient } from '../../engine/client';
import { fakeHost } from '../../testing/fakeHost';
import type { FieldDef, FieldType, Response, TableDef } from '../../wire/protocol';
import { addFieldWithLook, createTableWithLooks } from './designerRuns';
import { newWorkingType, type WorkingType } from './fieldTypes';
import { counterForm, readCounter } from './numberingForm';
import { fieldDef, fieldType, tableDef } from '../../testing/records';

const field = (ident: string, display_name: string, field_type: FieldType): FieldDef => fieldDef({ ident, display_name, field_type });
const working = (kind: FieldType['kind'], shown: WorkingType['shown'] = {}): WorkingType => ({ ...newWorkingType(), kind, shown });

/** An engine that makes tables and fields as asked and refuses the looks of the fields named. */
function engine(refuseLookOf: string[] = []) {
  let table: TableDef = tableDef({ ident: 'items', display_name: 'Items', fields: [] });
  const answer = (): Response => ({ response: 'table', data: tableDef(table) });
  const { sent, named } = fakeHost({
    create_table: (a) => {
      const fields = a.fields.map((f, i) => field(`f${i}`, f.display_name, fieldType(f.field_type)));
      table = tableDef({ ident: 'items', display_name: a.display_name, fields });
      return answer();
    },
    add_field: (a) => {
      const f = a.field as { display_name: string; field_type: FieldType };
      table = { ...table, fields: [...table.fields, field(`f${table.fields.length}`, f.display_name, f.field_type)] };
      return answer();
    },
    set_field_shown: (a) => {
      const target = table.fields.find((f) => f.ident === a.field);
      if (target && refuseLookOf.includes(target.display_name)) throw { error: 'invalid', data: { message: 'no look', said: { key: 'x', params: {} } } };
      table = { ...table, fields: table.fields.map((f) => (f.ident === a.field ? { ...f, shown: a.shown as FieldDef['shown'] } : f)) };
      return answer();
    },
  });
  return { client: engineClient(), sent, looks: () => named('set_field_shown').map((c) => c.args) };
}

describe('a new table and its looks', () => {
  it('sends the look of each named row that is not the default, in the order typed', async () => {
    const e = engine();
    const made = await createTableWithLooks(e.client, '  Items ', [
      { name: 'Count', type: working('integer', { separator: false }) },
      { name: '  ', type: working('date', { date: 'year' }) },
      { name: 'Plain', type: working('number') },
      { name: ' When ', type: working('date', { date: 'year' }) },
      { name: 'Odd', type: working('number', { date: 'year' }) },
    ]);
    expect(e.sent[0]?.args).toMatchObject({ display_name: 'Items' });
    expect(e.looks()).toEqual([
      { table: 'items', field: 'f0', shown: { separator: false } },
      { table: 'items', field: 'f2', shown: { date: 'year' } },
    ]);
    expect(made.failure).toBeNull();
    expect(made.table.fields.find((f) => f.display_name === 'When')?.shown).toEqual({ date: 'year' });
  });

  it('stops at the first refused look and keeps the table made', async () => {
    const e = engine(['Count']);
    const made = await createTableWithLooks(e.client, 'Items', [
      { name: 'Count', type: working('integer', { separator: false }) },
      { name: 'When', type: working('date', { date: 'year' }) },
    ]);
    expect(e.looks()).toHaveLength(1);
    expect(made.failure).toMatchObject({ cause: { error: 'invalid' } });
    expect(made.table.fields.map((f) => f.display_name)).toEqual(['Count', 'When']);
  });
});

describe('an added field and its look', () => {
  const form = { name: ' total ', required: false, unique: false, calculated: false, formula: '', starts: '', startsNow: false };

  it('finds the new field by its trimmed name and sends a look that is not the default', async () => {
    const e = engine();
    await e.client.createTable('Items', [{ display_name: 'Total', field_type: { kind: 'text', max_len: null } }]);
    const after = await addFieldWithLook(e.client, 'items', { ...form, name: ' Amount ', type: working('number', { separator: false }) });
    expect(e.looks()).toEqual([{ table: 'items', field: 'f1', shown: { separator: false } }]);
    expect(after.failure).toBeNull();
  });

  it('sends nothing more for the default look, and answers a refused look beside the field added', async () => {
    const plain = engine();
    await addFieldWithLook(plain.client, 'items', { ...form, type: working('number', { separator: true, date: 'day' }) });
    expect(plain.looks()).toEqual([]);
    const refusing = engine(['total']);
    const after = await addFieldWithLook(refusing.client, 'items', { ...form, type: working('integer', { separator: false }) });
    expect(after.failure).not.toBeNull();
    expect(after.table.fields.map((f) => f.display_name)).toEqual(['total']);
  });
});

describe('the numbering editor', () => {
  const text: FieldType = { kind: 'text', max_len: null };
  const whole: FieldType = { kind: 'integer' };

  it('fills its boxes from the counter, starting a field without one at 1 by 1', () => {
    expect(counterForm({ start: 100, step: 5, letters: 'INV-', digits: 6, next: 140 })).toEqual({ start: '100', step: '5', letters: 'INV-', digits: '6' });
    expect(counterForm(undefined)).toEqual({ start: '1', step: '1', letters: '', digits: '' });
  });

  it.each([
    [{ start: '0', step: '1', letters: 'A-', digits: '' }, text, { counts: { start: 0, step: 1, letters: 'A-', digits: 0 } }],
    [{ start: ' 7 ', step: '1000000', letters: '', digits: '18' }, text, { counts: { start: 7, step: 1000000, letters: '', digits: 18 } }],
    [{ start: '5', step: '2', letters: 'A-', digits: '4' }, whole, { counts: { start: 5, step: 2, letters: '', digits: 0 } }],
    [{ start: '999999999999', step: '1', letters: '', digits: '' }, whole, { counts: { start: 999999999999, step: 1, letters: '', digits: 0 } }],
    [{ start: '1000000000000', step: '1', letters: '', digits: '' }, whole, { problem: 'engine.counter.start' }],
    [{ start: '-1', step: '1', letters: '', digits: '' }, whole, { problem: 'engine.counter.start' }],
    [{ start: '1.5', step: '1', letters: '', digits: '' }, whole, { problem: 'engine.counter.start' }],
    [{ start: '1', step: '0', letters: '', digits: '' }, whole, { problem: 'engine.counter.step' }],
    [{ start: '1', step: '', letters: '', digits: '' }, whole, { problem: 'engine.counter.step' }],
    [{ start: '1', step: '1000001', letters: '', digits: '' }, whole, { problem: 'engine.counter.step' }],
    [{ start: '1', step: '1', letters: '', digits: '19' }, text, { problem: 'numbering.digitsRange' }],
    [{ start: '1', step: '1', letters: '', digits: 'x' }, text, { problem: 'numbering.digitsRange' }],
  ])('reads %j on %j', (form, type, read) => {
    expect(readCounter(form, type)).toEqual(read);
  });
});
