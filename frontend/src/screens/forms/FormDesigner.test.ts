import { fireEvent, render, screen } from '@testing-library/svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeHost } from '../../testing/fakeHost';
import { chooseLanguage } from '../../i18n';
import { navigation } from '../../app/navigation.svelte';
import { schema } from '../../app/schema.svelte';
import { relationships } from '../../app/relationships.svelte';
import { forms } from './forms.svelte';
import FormDesigner from './FormDesigner.svelte';
import { tableDef, tableSummary } from '../../testing/records';

const customers = tableDef({
  ident: 'customers',
  display_name: 'Customers',
  fields: [{ ident: 'name', display_name: 'Name', field_type: { kind: 'text' } }],
  unique_together: [],
  rights: { create: true, update: true, delete: true },
});

beforeEach(() => {
  chooseLanguage('en');
  schema.reset();
  relationships.reset();
  forms.close();
  schema.tables = [tableSummary({ ident: 'customers', display_name: 'Customers' })];
  fakeHost({
    describe_table: () => ({ response: 'table', data: tableDef(customers) }),
    list_relationships: () => ({ response: 'relationships', data: [] }),
    list_forms: () => ({ response: 'forms', data: [] }),
    list_styles: () => ({ response: 'styles', data: [] }),
    list_variables: () => ({ response: 'variables', data: [] }),
    save_form: () => {
      throw { error: 'invalid', data: { message: 'taken', said: { key: 'design.formTaken', params: { name: 'Card', table: 'Customers' } } } };
    },
  });
  navigation.show({ screen: 'forms', table: 'customers' });
});

describe('the form designer', () => {
  it('explains a width that is not whole or out of bounds, and keeps a refused form open with its refusal', async () => {
    render(FormDesigner);
    await screen.findByRole('heading', { name: 'Forms of Customers' });
    await vi.waitFor(() => expect(forms.table?.ident).toBe('customers'));
    await fireEvent.input(screen.getByPlaceholderText('Customer card'), { target: { value: 'Card' } });
    await fireEvent.click(screen.getByRole('button', { name: 'Start with every field' }));
    const width = screen.getByLabelText('Width in squares');
    await fireEvent.input(width, { target: { value: '12.5' } });
    await fireEvent.blur(width);
    expect(screen.getByText('Type a whole number of squares, for example 120.')).toBeInTheDocument();
    await fireEvent.input(width, { target: { value: '500' } });
    await fireEvent.keyDown(width, { key: 'Enter' });
    expect(screen.getByText('A form is from 24 to 400 squares wide.')).toBeInTheDocument();
    expect(forms.width).toBe(400);
    await fireEvent.click(screen.getByRole('button', { name: 'Save the form' }));
    expect(await screen.findByText("'Customers' already has a form called 'Card' — choose another name")).toBeInTheDocument();
    expect(forms.dirty).toBe(true);
    expect(screen.getByRole('button', { name: 'Save the form' })).toBeEnabled();
  });
});
