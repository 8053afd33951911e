import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { fakeHost } from '../../testing/fakeHost';
import { describe, expect, it, vi } from 'vitest';
import { engineClient } from '../../engine/client';
import type { Command, FieldDef, Response, TableDef } from '../../wire/protocol';
import { tEnglish as en } from '../../i18n';
import FieldTypePicker from './FieldTypePicker.svelte';
import FieldShownBox from './FieldShownBox.svelte';
import { fromFieldType, newWorkingType, normaliseShown, toFieldType, type WorkingType } from './fieldTypes';
import { ShownBox } from './shownBox.svelte';
import { lookExample, offersLook } from './typeLook';
import { fieldDef, tableDef } from '../../testing/records';

/** The element the page marks with that data-test name. */
const byTest = (name: string) => document.querySelector(`[data-test="${name}"]`);
const working = (more: Partial<WorkingType> = {}): WorkingType => ({ ...newWorkingType(), ...more });

describe('the look a type offers', () => {
  it.each<[string, WorkingType, string | null]>([
    ['2026 as a whole number with the separator', working({ kind: 'integer' }), '2,026'],
    ['2026 as a whole number without it', working({ kind: 'integer', shown: { separator: false } }), '2026'],
    ['2026 at the places of a decimal', working({ kind: 'decimal', scale: 2 }), '2,026.00'],
    ['nothing for a text', working({ kind: 'text' }), null],
    [
      'nothing for a currency, which has its own example',
      working({ kind: 'decimal', currency: { symbol: '$', after: false, places: 2, brackets: false } }),
      null,
    ],
  ])('shows %s', (_, type, example) => {
    expect(lookExample(toFieldType(type), type.shown, 'en')).toBe(example);
  });

  it("shows today's date in the chosen look", () => {
    const today = new Date(2026, 4, 17);
    expect(lookExample({ kind: 'date' }, { date: 'year' }, 'en', today)).toBe('2026');
    expect(lookExample({ kind: 'date' }, { date: 'month_year' }, 'en', today)).toBe('May 2026');
  });

  it('is offered to fields that are not variables, and to worked-out ones only where they are shown', () => {
    expect([offersLook(false, false, false), offersLook(true, false, true), offersLook(false, true, false), offersLook(false, true, true)]).toEqual([
      true,
      false,
      false,
      true,
    ]);
  });

  it('sends a default look as nothing and never a date look for a number', () => {
    expect(normaliseShown({ separator: true, date: 'day' }, { kind: 'integer' })).toEqual({});
    expect(normaliseShown({ date: 'year' }, { kind: 'number' })).toEqual({});
    expect(toFieldType(working({ kind: 'text', maxLen: 0 }))).toEqual({ kind: 'text', max_len: null });
  });
});

describe('the field type picker', () => {
  const options = () => [...screen.getByRole('combobox', { name: 'Holds' }).querySelectorAll('option')].map((o) => o.value);

  it('offers the kinds in order, then calculated and variable when asked, with the help line of the choice', () => {
    render(FieldTypePicker, { type: working({ kind: 'integer' }), offerCalculated: true, offerVariable: true });
    expect(options()).toEqual(['text', 'memo', 'integer', 'decimal', 'currency', 'number', 'boolean', 'date', 'time', 'timestamp', 'calculated', 'variable']);
    expect(byTest('type-help')!.textContent).toBe(en('type.help.integer'));
    expect(screen.getByRole('checkbox', { name: 'Thousands separator' })).toBeChecked();
    expect(byTest('type-look-example')!.textContent).toBe(en('designer.shown.example', { example: '2,026' }));
  });

  it('turns a long text into a text when variable is chosen, and hides the look of a variable', async () => {
    const onchange = vi.fn();
    render(FieldTypePicker, { type: working({ kind: 'memo' }), offerVariable: true, onchange });
    await fireEvent.change(screen.getByRole('combobox', { name: 'Holds' }), { target: { value: 'variable' } });
    expect(onchange).toHaveBeenCalledOnce();
    expect(screen.getByRole('combobox', { name: 'Holds' })).toHaveValue('variable');
    expect(byTest('type-help')!.textContent).toBe(en('type.help.variable'));
    expect(screen.getByRole('spinbutton', { name: 'Longest' })).toBeInTheDocument();
  });

  it('keeps the scale of a decimal made a currency and raises it to the places shown', async () => {
    render(FieldTypePicker, { type: working({ kind: 'decimal', scale: 2 }) });
    await fireEvent.change(screen.getByRole('combobox', { name: 'Holds' }), { target: { value: 'currency' } });
    expect(screen.getByText(/keeps 2 decimal places/)).toBeInTheDocument();
    await fireEvent.input(screen.getByRole('spinbutton', { name: 'Decimal places' }), { target: { value: '3' } });
    expect(screen.getByText(/keeps 3 decimal places/)).toBeInTheDocument();
    expect(byTest('type-help')!.textContent).toBe(en('type.help.currency'));
  });

  it('shows only the kind when it holds only, and only the look when it is look only', () => {
    const holds = render(FieldTypePicker, { type: working({ kind: 'date' }), holdsOnly: true, label: 'What field 1 holds' });
    expect(screen.getByRole('combobox', { name: 'What field 1 holds' })).toBeInTheDocument();
    expect(screen.queryByText(en('designer.shown.date'))).toBeNull();
    expect(byTest('type-help')).toBeNull();
    holds.unmount();
    render(FieldTypePicker, { type: fromFieldType({ kind: 'date' }, { date: 'year' }), lookOnly: true });
    expect(screen.queryByRole('combobox', { name: 'Holds' })).toBeNull();
    expect(screen.getByRole('combobox', { name: en('designer.shown.date') })).toHaveValue('year');
  });

  it('offers the look of a calculated field only where worked-out fields are shown', () => {
    const hidden = render(FieldTypePicker, { type: working({ kind: 'integer' }), calculated: true, offerCalculated: true });
    expect(screen.getByRole('combobox', { name: 'Holds' })).toHaveValue('calculated');
    expect(screen.queryByRole('checkbox', { name: 'Thousands separator' })).toBeNull();
    expect(byTest('type-help')!.textContent).toBe(en('type.help.calculated'));
    hidden.unmount();
    render(FieldTypePicker, { type: working({ kind: 'integer' }), calculated: true, offerCalculated: true, showsWorkedOut: true });
    expect(screen.getByRole('checkbox', { name: 'Thousands separator' })).toBeInTheDocument();
  });
});

const qty: FieldDef = fieldDef({ ident: 'qty', display_name: 'Qty', field_type: { kind: 'integer' }, shown: { separator: false } });
const items = (field: FieldDef = qty): TableDef => tableDef({ ident: 'items', display_name: 'Items', fields: [field] });

function engine(answer: (c: Command) => Response | Promise<Response>) {
  const { sent } = fakeHost(answer);
  return { sent, client: engineClient() };
}

describe('the look box of a field', () => {
  it('sends each change at once, merged into the field look, and takes the new definition', async () => {
    const e = engine((c) => ({ response: 'table', data: tableDef(items({ ...qty, shown: (c.args as { shown: object }).shown })) }));
    const box = new ShownBox(e.client, en, 'items', { ...qty, shown: { separator: false, date: 'year' } });
    const after = await box.change({ separator: true });
    expect(e.sent[0]).toMatchObject({ command: 'set_field_shown', args: { table: 'items', field: 'qty', shown: {} } });
    expect(after?.fields[0]?.shown).toEqual({});
    expect(box.shown).toEqual({});
  });

  it('shows a refusal and puts the control back to the field setting', async () => {
    const e = engine(() => Promise.reject({ error: 'denied', data: { action: 'change the field', said: null } }));
    const box = new ShownBox(e.client, en, 'items', qty);
    expect(await box.change({ separator: true })).toBeNull();
    expect(box.failure).toBeTruthy();
    expect(box.shown).toEqual({ separator: false });
  });

  it.each<[boolean, string]>([
    [false, en('designer.shown.fieldsOwn', { field: 'Qty' })],
    [true, en('designer.shown.savedAtOnce')],
  ])('in a form panel (%s) says where the change goes, and unticks back after a refusal', async (inForm, note) => {
    fakeHost(() => Promise.reject({ error: 'invalid', data: { message: 'no', said: null } }));
    const onsaved = vi.fn();
    render(FieldShownBox, { table: 'items', field: { ...qty, shown: undefined }, inForm, onsaved });
    expect(screen.getByText(note)).toBeInTheDocument();
    const box = screen.getByRole('checkbox', { name: 'Thousands separator' });
    await fireEvent.click(box);
    await waitFor(() => expect(screen.getByRole('alert')).toBeInTheDocument());
    expect(box).toBeChecked();
    expect(onsaved).not.toHaveBeenCalled();
  });

  it('offers nothing for a field whose values have no look', () => {
    const { container } = render(FieldShownBox, {
      table: 'items',
      field: fieldDef({ ident: 'n', display_name: 'N', field_type: { kind: 'text', max_len: null } }),
    });
    expect(container.querySelector('[data-test="field-shown"]')).toBeNull();
  });
});
