import { describe, expect, it } from 'vitest';
import { HostError } from '../../../engine/errors';
import type { CommandError, RowEdit, Value } from '../../../wire/protocol';
import { tableDef } from '../../../testing/records';
import { problemsOf, saveRefusal } from './saveProblems';

const int = (value: number): Value => ({ type: 'integer', value });
const text = (value: string): Value => ({ type: 'text', value });
const def = tableDef({
  ident: 'customers',
  fields: [
    { ident: 'name', display_name: 'Name', required: true },
    { ident: 'town', display_name: 'Town', required: true },
    { ident: 'mail', display_name: 'E-mail', unique: true },
    { ident: 'balance', display_name: 'Balance', field_type: { kind: 'integer' }, rules: [{ rule: 'between', from: int(0), to: int(1000) }] },
    { ident: 'total', display_name: 'Total', field_type: { kind: 'integer' }, required: true, calculated: true },
  ],
});
const refusal = (error: CommandError) => new HostError('refused', error);
const said = (key: string, params: Record<string, string>) => ({ key, params });

describe('problemsOf', () => {
  it.each([
    ['a whole record', { name: text('Ada'), town: text('Oslo'), balance: int(5) }, []],
    ['blank and white-space fields', { name: text('  '), balance: int(5) }, ['name', 'town']],
    ['a blank field and a broken rule', { name: text('Ada'), balance: int(5000) }, ['town', 'balance']],
    ['a value the field cannot hold, left to the engine', { name: text('Ada'), town: text('Oslo'), balance: text('many') }, []],
  ])('%s', (_, values, fields) => {
    expect(problemsOf(def, values).map((p) => p.field)).toEqual(fields);
  });
});

describe('saveRefusal', () => {
  const edits: RowEdit[] = [
    { edit: 'insert', values: { name: text('Ada') } },
    { edit: 'update', id: 7, version: 1, values: { balance: int(-1) } },
    { edit: 'delete', id: 9, version: 1 },
  ];
  const recordOf = (edit: RowEdit, at: number) =>
    edit.edit === 'insert'
      ? { record: `new-${at + 1}`, values: edit.values }
      : edit.edit === 'update'
        ? { record: 7, values: { name: text('Bo'), town: text(''), ...edit.values } }
        : null;

  it('puts the engine problem where the page saw the same one', () => {
    const error = refusal({ error: 'invalid', data: { message: "'Town' has to have a value", said: said('rule.required', { field: 'Town' }), at: 0 } });
    expect(saveRefusal(error, edits, def, recordOf)).toEqual({ record: 'new-1', problems: [{ field: 'town', said: null }] });
  });

  it('adds a problem only the engine saw among the others in field order', () => {
    const error = refusal({
      error: 'conflict',
      data: { what: 'clash', said: said('unique.clash', { table: 'Customers', 'fields.1': 'E-mail' }), at: 1 },
    });
    const refused = saveRefusal(error, edits, def, recordOf);
    expect(refused?.record).toBe(7);
    expect(refused?.problems.map((p) => [p.field, p.said?.key ?? 'engine'])).toEqual([
      ['town', 'rule.required'],
      ['mail', 'engine'],
      ['balance', 'rule.between'],
    ]);
  });

  it('puts a problem naming no field first', () => {
    const error = refusal({ error: 'invalid', data: { message: 'no', said: said('data.formulaField', {}), at: 1 } });
    expect(saveRefusal(error, edits, def, recordOf)?.problems[0]).toEqual({ field: null, said: null });
  });

  it.each([
    ['no edit named', refusal({ error: 'invalid', data: { message: 'no', said: null } })],
    ['a deletion', refusal({ error: 'invalid', data: { message: 'held', said: said('lock.held', {}), at: 2 } })],
    ['an edit beyond the list', refusal({ error: 'invalid', data: { message: 'no', said: null, at: 5 } })],
    ['a stale save', refusal({ error: 'stale', data: { table: 'customers', rows: [7] } })],
  ])('is not about one record for %s', (_, error) => {
    expect(saveRefusal(error, edits, def, recordOf)).toBeNull();
  });
});
