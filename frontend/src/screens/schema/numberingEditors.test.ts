import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { describe, expect, it, vi } from 'vitest';
import { fakeHost } from '../../testing/fakeHost';
import type { Command, FieldDef, Response, TableDef } from '../../wire/protocol';
import { fieldDef, tableDef } from '../../testing/records';
import StartingValueEditor from './StartingValueEditor.svelte';
import NumberingEditor from './NumberingEditor.svelte';

const number: FieldDef = fieldDef({ ident: 'number', display_name: 'Number', field_type: { kind: 'text', max_len: 8 } });
const due: FieldDef = fieldDef({ ident: 'due', display_name: 'Due', field_type: { kind: 'date' } });
const total: FieldDef = fieldDef({ ident: 'total', display_name: 'Total', field_type: { kind: 'integer' }, calculated: true, formula: '1' });
const invoices: TableDef = tableDef({ ident: 'invoices', display_name: 'Invoices', fields: [number, due, total] });

describe('making a field count', () => {
  it.each([
    ['a text field', number, true],
    ['a date field', due, false],
    ['a worked-out whole number', total, false],
  ])('offers the next number as the starting value of %s only when it can count', async (_name, field, offered) => {
    fakeHost(() => ({ response: 'table', data: invoices }));
    const onnumber = vi.fn();
    render(StartingValueEditor, { table: invoices, field, onclose: vi.fn(), onnumber });
    const choice = screen.queryByRole('button', { name: 'The next number…' });
    expect(choice !== null).toBe(offered);
    if (choice) {
      await fireEvent.click(choice);
      expect(onnumber).toHaveBeenCalledOnce();
    }
  });

  it('shows the engine’s check of the typed counter, its refusal in its words, and saves the counter', async () => {
    const refusal = "'Number' holds up to 8 characters, and its first number, INVO0001, has more.";
    const params = { count: '8', field: 'Number', first: 'INVO0001', most: '8' };
    const sent: Command[] = [];
    fakeHost((c): Response => {
      sent.push(c);
      if (c.command === 'check_numbering') {
        const { counts } = c.args as { counts: { letters: string } };
        if (counts.letters === 'INVO') throw { error: 'invalid', data: { message: refusal, said: { key: 'counter.tooLong', params } } };
        return { response: 'numbering', data: { next: { type: 'text', value: `${counts.letters}0001` }, empty: 0, last: null, repeats: 0 } };
      }
      return { response: 'table', data: invoices };
    });
    const onclose = vi.fn();
    render(NumberingEditor, { table: invoices, field: number, onclose });
    // A field that does not count yet has nothing to stop.
    expect(screen.queryByRole('button', { name: 'Stop numbering' })).toBeNull();
    await fireEvent.input(screen.getByRole('textbox', { name: 'Letters in front' }), { target: { value: 'INV-' } });
    await fireEvent.input(screen.getByRole('textbox', { name: 'Digits, with zeros in front' }), { target: { value: '4' } });
    expect(await screen.findByText('The next new record gets INV-0001.')).toBeInTheDocument();
    await fireEvent.input(screen.getByRole('textbox', { name: 'Letters in front' }), { target: { value: 'INVO' } });
    expect(await screen.findByText(refusal)).toBeInTheDocument();
    await fireEvent.input(screen.getByRole('textbox', { name: 'Letters in front' }), { target: { value: 'INV-' } });
    await fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(onclose).toHaveBeenCalled());
    expect(sent.find((c) => c.command === 'set_field_default')?.args).toEqual({
      table: 'invoices',
      field: 'number',
      default_value: null,
      counts: { start: 1, step: 1, letters: 'INV-', digits: 4 },
    });
  });
});
