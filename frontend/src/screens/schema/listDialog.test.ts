import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { fakeHost } from '../../testing/fakeHost';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Command, FieldDef, Response, TableDef, Value } from '../../wire/protocol';
import { schema } from '../../app/schema.svelte';
import { tabStops } from '../../ui/tabOrder';
import FieldListDialog from './FieldListDialog.svelte';
import ListSource from './ListSource.svelte';
import { openedList, rulesWithList } from './fieldList';
import { FieldLists } from './fieldLists.svelte';
import { toTableList, toTypedList, withWhenField, withWhenValue, type WorkingList } from './listSource';
import type { Rule } from './ruleWords';
import { fieldDef, tableDef } from '../../testing/records';

const text = (value: string): Value => ({ type: 'text', value });
const range: Rule = { rule: 'between', from: { type: 'integer', value: 1 }, to: null };
const formula: Rule = { rule: 'must_be_true', formula: '[Size] <> "x"' };
const sizes: Rule = { rule: 'one_of', values: [text('S'), text('M')], from: null };
const size = (rules: Rule[]): FieldDef => fieldDef({ ident: 'size', display_name: 'Size', field_type: { kind: 'text', max_len: null }, rules });
const typed = (lines: string, several = false): WorkingList => ({ rule: 'one_of', lines, several, from: null });
const kinds: TableDef = tableDef({
  ident: 'kinds',
  display_name: 'Kinds',
  fields: [
    fieldDef({ ident: 'name', display_name: 'Name', field_type: { kind: 'text', max_len: null } }),
    fieldDef({ ident: 'wert', display_name: 'Wert', field_type: { kind: 'text', max_len: null } }),
    fieldDef({ ident: 'rank', display_name: 'Rank', field_type: { kind: 'integer' } }),
  ],
});

describe("the rules after a field's list is edited", () => {
  it.each<[string, Rule[], WorkingList, Rule[]]>([
    [
      'the list stays in its place',
      [range, sizes, formula],
      typed('S\n\nL\n'),
      [range, { rule: 'one_of', values: [text('S'), text('L')], from: null }, formula],
    ],
    ['a blank list removes the rule and keeps the others in order', [range, sizes, formula], typed(' \n\n'), [range, formula]],
    ['a new list comes last', [range], typed('XL'), [range, { rule: 'one_of', values: [text('XL')], from: null }]],
    ['a new blank list adds nothing', [range], typed(''), [range]],
    [
      'a list kept in a table keeps no typed values',
      [sizes],
      { rule: 'one_of', lines: 'S', several: false, from: { table: 'kinds', field: 'wert', when: null, order_by: null, only: true } },
      [{ rule: 'one_of', values: [], from: { table: 'kinds', field: 'wert', when: null, order_by: null, only: true } }],
    ],
  ])('%s', (_, rules, list, after) => {
    const field = size(rules);
    expect(rulesWithList(field, openedList(field), list)).toEqual(after);
  });

  it('opens at the first list rule, reading its values as lines', () => {
    expect(openedList(size([range, sizes, { ...sizes, values: [text('Z')] }]))).toEqual({ at: 1, list: typed('S\nM') });
    expect(openedList(size([range]))).toEqual({ at: null, list: typed('') });
  });

  it('reads each line as a value of the field, keeping as text what does not read', () => {
    const qty: FieldDef = fieldDef({ ident: 'qty', display_name: 'Qty', field_type: { kind: 'integer' } });
    expect(rulesWithList(qty, openedList(qty), typed('1\ntwo'))).toEqual([
      { rule: 'one_of', values: [{ type: 'integer', value: 1 }, text('two')], from: null },
    ]);
  });
});

describe('the source of a list', () => {
  it('takes a field named like "value" in some language, empties the typed values and keeps only', () => {
    const list: WorkingList = { ...typed('S'), from: { table: 'x', field: 'y', only: true } };
    expect(toTableList(list, kinds, 'en')).toEqual({
      rule: 'one_of',
      lines: '',
      several: false,
      from: { table: 'kinds', field: 'wert', when: null, order_by: null, only: true },
    });
    expect(toTypedList({ ...list, lines: '' }).from).toBeNull();
  });

  it('reads the condition value as the type of its field, and again when the field changes', () => {
    const from = { table: 'kinds', field: 'wert', when: null, order_by: null };
    const ranked = withWhenValue(withWhenField(from, 'rank', kinds), '3', kinds);
    expect(ranked.when).toEqual({ field: 'rank', value: { type: 'integer', value: 3 } });
    expect(withWhenValue(ranked, 'three', kinds).when).toEqual({ field: 'rank', value: text('three') });
    expect(withWhenField(ranked, 'name', kinds).when).toEqual({ field: 'name', value: text('3') });
    expect(withWhenField(ranked, null, kinds).when).toBeNull();
  });
});

describe('the tab stops of a dialog', () => {
  it('keep only the chosen radio button of a group, or its first while none is chosen', () => {
    document.body.innerHTML =
      '<input id="a" type="radio" name="g"><input id="b" type="radio" name="g" checked><input id="c" type="radio" name="h"><input id="d" type="radio" name="h"><textarea id="e"></textarea>';
    const all = [...document.body.querySelectorAll<HTMLElement>('input, textarea')];
    expect(tabStops(all).map((el) => el.id)).toEqual(['b', 'c', 'e']);
    document.body.innerHTML = '';
  });
});

function host(answer: (c: Command) => Response | Promise<Response>) {
  return fakeHost(answer).sent;
}

describe('the list dialog', () => {
  const table: TableDef = tableDef({ ident: 'shirts', display_name: 'Shirts', fields: [size([range, sizes])] });
  beforeEach(() => schema.reset());

  it('saves the edited list, remembers the answer and closes with it', async () => {
    const after = { ...table, fields: [size([range, { ...sizes, values: [text('L')] }])] };
    const sent = host(() => ({ response: 'table', data: tableDef(after) }));
    const onclose = vi.fn();
    render(FieldListDialog, { table, field: table.fields[0]!, onclose });
    const lines = screen.getByRole('textbox', { name: 'Allowed values, one on each line' });
    await waitFor(() => expect(document.activeElement).toBe(lines));
    expect(lines).toHaveValue('S\nM');
    await fireEvent.input(lines, { target: { value: 'L' } });
    await fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(onclose).toHaveBeenCalledWith(after));
    expect(sent).toEqual([
      { command: 'set_field_rules', args: { table: 'shirts', field: 'size', rules: [range, { rule: 'one_of', values: [text('L')], from: null }] } },
    ]);
    expect(schema.definitions.shirts).toEqual(after);
  });

  it('shows a refusal and stays open; Escape closes without saving', async () => {
    host(() => Promise.reject({ error: 'invalid', data: { message: 'no', said: { key: 'rules.tooMany', params: { max: '8', count: '9' } } } }));
    const onclose = vi.fn();
    render(FieldListDialog, { table, field: table.fields[0]!, onclose });
    await fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await screen.findByText('a field can carry 8 rules, and this has 9');
    expect(onclose).not.toHaveBeenCalled();
    await fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(onclose).toHaveBeenCalledWith(null);
  });

  it('refuses a several-values list that is too long before sending it', async () => {
    const sent = host(() => ({ response: 'table', data: tableDef(table) }));
    const values = Array.from({ length: 201 }, (_, i) => text(`v${i}`));
    render(FieldListDialog, { table, field: size([{ rule: 'one_of', values, several: true, from: null }]), onclose: vi.fn() });
    await fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await screen.findByText('a list that can hold several values can have up to 200 values, and this has 201');
    expect(sent).toEqual([]);
  });
});

describe('the list source control', () => {
  beforeEach(() => schema.reset());

  it('offers a list kept in a table only when the database has tables', async () => {
    const onchange = vi.fn();
    const own: TableDef = tableDef({ ident: 'shirts', display_name: 'Shirts', fields: [] });
    const first = render(ListSource, { rule: typed('S'), table: own, position: 0, offerSeveral: true, onchange });
    expect(screen.queryByRole('radio')).toBeNull();
    first.unmount();
    schema.remember(own);
    schema.remember(kinds);
    host(() => ({ response: 'table', data: tableDef(kinds) }));
    render(ListSource, { rule: typed('S'), table: own, position: 0, offerSeveral: false, onchange });
    expect(screen.queryByRole('checkbox', { name: /several/ })).toBeNull();
    await fireEvent.click(screen.getByRole('radio', { name: 'A list kept in a table' }));
    await waitFor(() =>
      expect(onchange).toHaveBeenCalledWith({ ...typed(''), from: { table: 'kinds', field: 'wert', when: null, order_by: null, only: false } }),
    );
  });
});

describe('opening a field list from where the field is met', () => {
  it('reads the table afresh and opens at the field, or keeps the failure to show', async () => {
    const lists = new FieldLists();
    const fresh: TableDef = tableDef({ ident: 'shirts', display_name: 'Shirts', fields: [size([sizes])] });
    host(() => ({ response: 'table', data: tableDef(fresh) }));
    await lists.open('shirts', 'size');
    expect(lists.asked).toEqual({ table: fresh, field: fresh.fields[0] });
    host(() => Promise.reject({ error: 'not_found', data: { what: 'table', said: null } }));
    await lists.open('gone', 'size');
    expect(lists.failure).toBeTruthy();
  });
});
