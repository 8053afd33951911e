import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import { describe, expect, it, vi } from 'vitest';
import { provideHost } from '../../engine/client';
import type { Command, FieldDef, Response, TableDef } from '../../engine/protocol';
import TypeEditor from './TypeEditor.svelte';

function host(answer: (c: Command) => Response | Promise<Response>) {
  const sent: Command[] = [];
  provideHost({ execute: async (c) => (sent.push(c), answer(c)) });
  return sent;
}
const commands = (sent: Command[]) => sent.map((c) => c.command);
/** The element the page marks with that data-test name. */
const byTest = (name: string) => document.querySelector<HTMLElement>(`[data-test="${name}"]`)!;

describe('the look of a worked-out field in the type editor', () => {
  const total: FieldDef = { ident: 'total', display_name: 'Total', field_type: { kind: 'integer' }, calculated: true, formula: '[Qty] * 2' };
  const due: FieldDef = { ident: 'due', display_name: 'Due', field_type: { kind: 'date' }, calculated: true, formula: '[Start] + 7' };
  const items = (field: FieldDef): TableDef => ({ ident: 'items', display_name: 'Items', fields: [field] });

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
    expect(sent[0]?.args).toEqual({ table: 'items', field: 'total', shown: { separator: false }, field_type: { kind: 'integer' } });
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
    expect(sent[0]).toEqual({ command: 'set_field_shown', args: { table: 'items', field: 'due', shown: { date: 'month_year' }, field_type: { kind: 'date' } } });
  });
});
