import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import { fakeHost } from '../../testing/fakeHost';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Command, FieldDef, Response, TableDef } from '../../wire/protocol';
import { schema } from '../../app/schema.svelte';
import { navigation } from '../../app/window/navigation.svelte';
import { apps } from '../../app/apps.svelte';
import TypeEditor from './TypeEditor.svelte';
import SchemaDesigner from './SchemaDesigner.svelte';
import { fieldDef, tableDef } from '../../testing/records';

function host(answer: (c: Command) => Response | Promise<Response>) {
  return fakeHost(answer).sent;
}
const commands = (sent: Command[]) => sent.map((c) => c.command);
/** The element the page marks with that data-test name. */
const byTest = (name: string) => document.querySelector<HTMLElement>(`[data-test="${name}"]`)!;

describe('the look of a worked-out field in the type editor', () => {
  const total: FieldDef = fieldDef({ ident: 'total', display_name: 'Total', field_type: { kind: 'integer' }, calculated: true, formula: '[Qty] * 2' });
  const due: FieldDef = fieldDef({ ident: 'due', display_name: 'Due', field_type: { kind: 'date' }, calculated: true, formula: '[Start] + 7' });
  const items = (field: FieldDef): TableDef => tableDef({ ident: 'items', display_name: 'Items', fields: [field] });

  it('offers only the look, and a change of the separator sends only set_field_shown', async () => {
    const sent = host((c) => ({ response: 'table', data: items({ ...total, shown: (c.args as { shown: object }).shown }) }));
    const onclose = vi.fn();
    render(TypeEditor, { table: items(total), field: total, onclose });
    const look = byTest('type-editor-look');
    expect(within(look).queryByRole('combobox', { name: 'Holds' })).toBeNull();
    expect(look.querySelector('[data-test="type-look-example"]')).toHaveTextContent('2,026');
    await fireEvent.click(within(look).getByRole('checkbox', { name: 'Thousands separator' }));
    expect(byTest('type-preview')).toHaveTextContent('Only how the values are shown changes');
    await fireEvent.click(screen.getByRole('button', { name: 'Change' }));
    await waitFor(() => expect(onclose).toHaveBeenCalled());
    expect(commands(sent)).toEqual(['set_field_shown']);
    expect(sent[0]?.args).toEqual({ table: 'items', field: 'total', shown: { separator: false } });
  });

  it('offers nothing to choose for a worked-out text, whose values have no look', () => {
    host(() => ({ response: 'table', data: items(total) }));
    const named: FieldDef = { ...total, field_type: { kind: 'text', max_len: null } };
    render(TypeEditor, { table: items(named), field: named, onclose: vi.fn() });
    expect(document.querySelector('[data-test="type-editor-look"]')).toBeNull();
    expect(screen.queryByRole('combobox', { name: 'Holds' })).toBeNull();
  });

  it('offers how the dates of a worked-out date field show', async () => {
    const sent = host(() => ({ response: 'table', data: items(due) }));
    render(TypeEditor, { table: items(due), field: due, onclose: vi.fn() });
    await fireEvent.change(screen.getByRole('combobox', { name: 'Dates show' }), { target: { value: 'month_year' } });
    await fireEvent.click(screen.getByRole('button', { name: 'Change' }));
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toEqual({ command: 'set_field_shown', args: { table: 'items', field: 'due', shown: { date: 'month_year' } } });
  });
});

describe('the look of each field of a new table', () => {
  beforeEach(() => {
    schema.reset();
    apps.reset();
    navigation.reset();
  });

  it('is chosen beside what the field holds and sent after the table is made', async () => {
    const made: TableDef = tableDef({
      ident: 'visits',
      display_name: 'Visits',
      fields: [
        fieldDef({ ident: 'day', display_name: 'Day', field_type: { kind: 'date' } }),
        fieldDef({ ident: 'guests', display_name: 'Guests', field_type: { kind: 'integer' } }),
      ],
    });
    const sent = host((c) => {
      if (c.command === 'create_table' || c.command === 'set_field_shown' || c.command === 'describe_table') return { response: 'table', data: made };
      throw { error: 'internal', data: { message: `not needed here: ${c.command}` } };
    });
    schema.loaded = true;
    navigation.show({ screen: 'schema', creating: true });
    render(SchemaDesigner);
    await fireEvent.input(await screen.findByRole('textbox', { name: 'Table name' }), { target: { value: 'Visits' } });
    await fireEvent.input(screen.getByRole('textbox', { name: 'Name of field 1' }), { target: { value: 'Day' } });
    await fireEvent.change(screen.getByRole('combobox', { name: 'What field 1 holds' }), { target: { value: 'date' } });
    await fireEvent.change(screen.getByRole('combobox', { name: 'Dates show' }), { target: { value: 'year' } });
    await fireEvent.click(screen.getByRole('button', { name: 'Another field' }));
    // Whoever adds a field from the keyboard goes on typing its name.
    await waitFor(() => expect(screen.getByRole('textbox', { name: 'Name of field 2' })).toHaveFocus());
    await fireEvent.input(screen.getByRole('textbox', { name: 'Name of field 2' }), { target: { value: 'Guests' } });
    await fireEvent.change(screen.getByRole('combobox', { name: 'What field 2 holds' }), { target: { value: 'integer' } });
    await fireEvent.click(screen.getByRole('checkbox', { name: 'Thousands separator' }));
    await fireEvent.click(screen.getByRole('button', { name: 'Create table' }));
    await waitFor(() => expect(commands(sent).filter((c) => c === 'set_field_shown')).toHaveLength(2));
    expect(sent.slice(0, 3)).toEqual([
      {
        command: 'create_table',
        args: {
          display_name: 'Visits',
          fields: [
            { display_name: 'Day', field_type: { kind: 'date' }, required: false, unique: false },
            { display_name: 'Guests', field_type: { kind: 'integer' }, required: false, unique: false },
          ],
        },
      },
      { command: 'set_field_shown', args: { table: 'visits', field: 'day', shown: { date: 'year' } } },
      { command: 'set_field_shown', args: { table: 'visits', field: 'guests', shown: { separator: false } } },
    ]);
    // Once the table is made, the next field's name is where typing goes.
    await waitFor(() => expect(document.querySelector('[data-test="add-field-name"]')).toHaveFocus());
  });
});
