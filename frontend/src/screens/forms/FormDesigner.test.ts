import { fireEvent, render, screen, within } from '@testing-library/svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeHost } from '../../testing/fakeHost';
import { chooseLanguage } from '../../i18n';
import { navigation } from '../../app/window/navigation.svelte';
import { schema } from '../../app/schema.svelte';
import { relationships } from '../../app/relationships.svelte';
import { forms } from './forms.svelte';
import FormDesigner from './FormDesigner.svelte';
import { messages } from '../messages/messages.svelte';
import { macrosList } from '../../app/designs/macrosList.svelte';
import type { MessageTable } from '../../wire/generated/commands';
import { macro, tableDef, tableSummary } from '../../testing/records';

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

describe("the palette and the form's own settings", () => {
  const mail: MessageTable = {
    table: 'mail',
    customers: 'customers',
    relationship: 'Customer mail',
    fields: { sent: 's', from: 'f', to: 't', cc: 'c', subject: 'j', text: 'x', attachments: 'a', message_id: 'm' },
    addresses: [],
    keeps_originals: false,
  };
  const orders = tableDef({
    ident: 'orders',
    display_name: 'Orders',
    fields: [{ ident: 'who', display_name: 'Who', field_type: { kind: 'text' } }],
    unique_together: [],
  });

  async function designerWith(tables: MessageTable[], maySetUp: boolean) {
    fakeHost({
      describe_table: ({ table }) => ({ response: 'table', data: table === 'orders' ? orders : tableDef(customers) }),
      list_relationships: () => ({
        response: 'relationships',
        data: [
          {
            name: 'Orders of customer',
            from: { table: 'customers', fields: ['name'] },
            to: { table: 'orders', fields: ['who'] },
            from_table_name: 'Customers',
            to_table_name: 'Orders',
            from_field_names: ['Name'],
            to_field_names: ['Who'],
            to_many: 'several',
            from_many: 'one',
          },
        ],
      }),
      list_forms: () => ({ response: 'forms', data: [] }),
      list_styles: () => ({ response: 'styles', data: [] }),
      list_variables: () => ({ response: 'variables', data: [] }),
      list_macros: () => ({ response: 'macros', data: [{ macro: macro({ name: 'Greet' }), created_at: '', updated_at: '' }] }),
      list_message_tables: () => ({ response: 'message_tables', data: { tables, adoptable: [], may_set_up: maySetUp } }),
    });
    messages.forget();
    render(FormDesigner);
    await vi.waitFor(() => expect(forms.table?.ident).toBe('customers'));
    await fireEvent.input(screen.getByPlaceholderText('Customer card'), { target: { value: 'Card' } });
    await vi.waitFor(() => expect(screen.getByRole('button', { name: 'Start empty' })).toBeEnabled());
    await fireEvent.click(screen.getByRole('button', { name: 'Start empty' }));
    await vi.waitFor(() => expect(forms.form?.name).toBe('Card'));
  }

  it("offers the fields a relationship leads to under the far table's name, and labels one placed on the canvas with it", async () => {
    await designerWith([], false);
    await screen.findByRole('heading', { name: 'Orders, through the join “Orders of customer”' });
    expect(screen.getByText('Each record can have several Orders records. A box shows the first.')).toBeInTheDocument();
    await fireEvent.click(screen.getByRole('button', { name: 'Add Who' }));
    expect(forms.items.at(-1)).toMatchObject({ item: 'field', field: 'who', via: 'Orders of customer' });
    expect(await screen.findByText('Orders › Who')).toBeInTheDocument();
  });

  it('adds a Messages panel of sent, from and subject, newest first and read only, and says so in its settings', async () => {
    await designerWith([mail], true);
    await fireEvent.click(await screen.findByRole('button', { name: 'Messages' }));
    expect(forms.items.at(-1)).toMatchObject({
      item: 'related',
      relationship: 'Customer mail',
      columns: ['s', 'f', 'j'],
      sort: { field: 's', descending: true },
      read_only: true,
    });
    expect(screen.getByText('A Messages panel always shows Sent, From and Subject, newest first.')).toBeInTheDocument();
  });

  it('sets messages up first where none are kept, and adds the panel once they are', async () => {
    await designerWith([], true);
    await fireEvent.click(await screen.findByRole('button', { name: 'Messages' }));
    expect([messages.settingUp, messages.setupFrom]).toEqual(['customers', 'designer']);
    expect(forms.items).toHaveLength(0);
    messages.listed = { tables: [mail], adoptable: [], may_set_up: true };
    messages.made = { table: 'customers', from: 'designer', form: null, stamp: Date.now(), taken: false };
    await vi.waitFor(() => expect(forms.items.at(-1)).toMatchObject({ item: 'related', relationship: 'Customer mail' }));
    expect(messages.takeMade('designer', 'customers')).toBeNull();
  });

  it("offers no Messages entry to a person who may not set them up, a button showing related records, and the form's macros", async () => {
    await designerWith([], false);
    await screen.findByRole('button', { name: 'Add a button: Show the related Orders' });
    expect(screen.queryByRole('button', { name: 'Messages' })).toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: 'Add a button: Show the related Orders' }));
    expect(forms.items.at(-1)).toMatchObject({
      item: 'button',
      label: 'Show Orders',
      steps: [{ step: 'show_related', relationship: 'Orders of customer', form: null }],
    });
    forms.choose(null);
    await macrosList.load('customers');
    const opened = await screen.findByRole('combobox', { name: 'When the form opens, run' });
    await screen.findAllByRole('option', { name: 'Greet' });
    await fireEvent.change(opened, { target: { value: 'Greet' } });
    expect([forms.form?.when_opened, forms.form?.when_new]).toEqual(['Greet', null]);
  });
});

describe("a field item's settings", () => {
  it('change how the field shows its values, saved at once for the field', async () => {
    const stock = tableDef({
      ident: 'customers',
      display_name: 'Customers',
      fields: [{ ident: 'qty', display_name: 'Qty', field_type: { kind: 'integer' } }],
      unique_together: [],
    });
    const { sent } = fakeHost({
      describe_table: () => ({ response: 'table', data: tableDef(stock) }),
      list_relationships: () => ({ response: 'relationships', data: [] }),
      list_forms: () => ({ response: 'forms', data: [] }),
      list_styles: () => ({ response: 'styles', data: [] }),
      list_variables: () => ({ response: 'variables', data: [] }),
      set_field_shown: ({ shown }) => ({ response: 'table', data: tableDef({ ...stock, fields: [{ ...stock.fields[0]!, shown }] }) }),
    });
    render(FormDesigner);
    await vi.waitFor(() => expect(forms.table?.ident).toBe('customers'));
    await fireEvent.input(screen.getByPlaceholderText('Customer card'), { target: { value: 'Card' } });
    await vi.waitFor(() => expect(screen.getByRole('button', { name: 'Start with every field' })).toBeEnabled());
    await fireEvent.click(screen.getByRole('button', { name: 'Start with every field' }));
    await vi.waitFor(() => expect(forms.items.some((i) => i.item === 'field' && i.field === 'qty')).toBe(true));
    forms.choose(forms.items.findIndex((i) => i.item === 'field' && i.field === 'qty'));
    const settings = await screen.findByRole('complementary', { name: 'Settings of the chosen item' });
    expect(within(settings).getByText('Saved at once, for every form and grid that shows this field.')).toBeInTheDocument();
    await fireEvent.click(within(settings).getByRole('checkbox', { name: 'Thousands separator' }));
    await vi.waitFor(() => expect(forms.table?.fields[0]?.shown).toEqual({ separator: false }));
    expect(sent.filter((c) => c.command === 'set_field_shown').map((c) => c.args)).toEqual([{ table: 'customers', field: 'qty', shown: { separator: false } }]);
  });
});
