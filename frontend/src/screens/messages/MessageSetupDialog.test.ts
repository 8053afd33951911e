// The message set-up dialog: what it proposes from a table's fields and names, what it asks of a new set-up, an
// adoption and a change, and the one set-up it sends.
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Adoptable, MessageSetup, MessageTable } from '../../wire/generated/commands';
import type { FieldDef, Related, TableDef } from '../../wire/protocol';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { fieldDef, messageTable, tableDef } from '../../testing/records';
import { schema } from '../../app/schema.svelte';
import { relationships } from '../../app/relationships.svelte';
import { navigation } from '../../app/window/navigation.svelte';
import { formsList } from '../../app/designs/formsList.svelte';
import MessageSetupDialog from './MessageSetupDialog.svelte';
import { messages, type SetupFrom } from './messages.svelte';

const text = (ident: string, display_name: string, more: Partial<FieldDef> = {}) =>
  fieldDef({ ident, display_name, field_type: { kind: 'text', max_len: null }, ...more });
const people = tableDef({ ident: 't_people', display_name: 'People', fields: [text('name', 'Name'), text('email', 'E-mail')] });
const mail = tableDef({ ident: 't_mail', display_name: 'People messages', fields: [text('f5', 'Topic')] });
const times = { created_at: '2026-01-01 10:00:00', updated_at: '2026-01-01 10:00:00' };
const join = (name: string, from: string, to: string): Related => ({
  name,
  from: { table: from, fields: ['_id'] },
  to: { table: to, fields: ['p'] },
  from_table_name: from,
  to_table_name: to,
  from_field_names: ['No.'],
  to_field_names: ['P'],
  to_many: 'several',
  from_many: 'one',
});

interface Opening {
  tables?: MessageTable[];
  adoptable?: Adoptable[];
  customers?: TableDef;
  others?: string[];
  joins?: Related[];
  refuse?: unknown;
}

let sent: MessageSetup[] = [];

async function opened(from: SetupFrom, given: Opening = {}): Promise<void> {
  const customers = given.customers ?? people;
  sent = [];
  fakeHost({
    list_message_tables: () => ({ response: 'message_tables', data: { tables: given.tables ?? [], may_set_up: true, adoptable: given.adoptable ?? [] } }),
    list_tables: () => ({
      response: 'tables',
      data: [customers.display_name, ...(given.others ?? [])].map((display_name, i) => ({ ident: `t${i}`, display_name, field_count: 1, folder: null })),
    }),
    describe_table: (args) => ({ response: 'table', data: args.table === 't_mail' ? mail : customers }),
    list_relationships: () => ({ response: 'relationships', data: given.joins ?? [] }),
    list_forms: () => ({
      response: 'forms',
      data: ['Card', 'List'].map((name) => ({ form: { name, width: 96, items: [], when_opened: null, when_new: null }, ...times })),
    }),
    set_up_messages: (args) => {
      sent.push(args.setup);
      if (given.refuse) throw given.refuse;
      return { response: 'message_tables', data: { tables: [messageTable()], may_set_up: true, adoptable: [] } };
    },
  });
  await messages.load();
  messages.openSetUp(customers.ident, from);
  render(MessageSetupDialog);
  await vi.waitFor(() => expect(shown('message-label')).not.toBeNull(), { timeout: 3000 });
}

const shown = (test: string) => document.querySelector<HTMLElement>(`[data-test="${test}"]`);
const save = () => shown('message-setup-save') as HTMLButtonElement;
const box = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const wasSent = () => vi.waitFor(() => expect(sent).toHaveLength(1));

afterEach(() => {
  cleanup();
  messages.forget();
  schema.reset();
  relationships.reset();
  formsList.forget();
  navigation.reset();
  resetHost();
});

describe('the message set-up dialog', () => {
  it('for a new set-up, ticks the e-mail fields, proposes a label, a name and a form, and makes it with the names in capitals', async () => {
    const shouting = tableDef({ ident: 't_cust', display_name: 'CUSTOMERS', fields: [text('name', 'NAME'), text('email', 'EMAIL'), text('city', 'CITY')] });
    await opened('schema', { customers: shouting });
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Keep e-mail messages for CUSTOMERS');
    expect(shown('message-setup-intro')).not.toBeNull();
    expect(box('EMAIL').checked).toBe(true);
    expect(shown('message-others')).toBeNull();
    expect((shown('message-table-name') as HTMLInputElement).value).toBe('MESSAGES');
    expect((shown('message-label') as HTMLSelectElement).value).toBe('name');
    expect((shown('message-form') as HTMLSelectElement).value).toBe('Card');
    expect(shown('message-key-hint')!.textContent!.trim()).toBe('Choose a field no two records share, or the record number.');
    expect(document.activeElement).toBe(box('EMAIL'));
    expect(save().textContent).toBe('Make it');
    await fireEvent.click(save());
    await wasSent();
    expect(sent[0]).toMatchObject({
      customers: 't_cust',
      key: '_id',
      name: 'MESSAGES',
      join_name: 'Messages',
      label: 'name',
      keeps_originals: true,
      form: 'Card',
    });
    expect(sent[0]!.addresses).toEqual([{ source: 'field', field: 'email' }]);
    expect([sent[0]!.names.key, sent[0]!.names.sent, sent[0]!.names.message_id]).toEqual(['CUSTOMERS NO.', 'SENT', 'MESSAGE ID']);
    expect('adopt' in sent[0]!).toBe(false);
    await vi.waitFor(() => expect(messages.settingUp).toBeNull());
    expect(messages.made?.form).toBe('Card');
  });

  it('names the new table and join with a 2 where a table or join of that name is there', async () => {
    await opened('schema', { others: ['Messages'], joins: [join('Messages', 't_people', 't_orders')] });
    expect((shown('message-table-name') as HTMLInputElement).value).toBe('Messages 2');
    await fireEvent.click(save());
    await wasSent();
    expect([sent[0]!.name, sent[0]!.join_name]).toEqual(['Messages 2', 'Messages 2']);
  });

  it('without e-mail-like fields ticks nothing, says so, shows the other fields at once, and makes nothing until one is ticked', async () => {
    const plain = tableDef({ ident: 't_people', display_name: 'People', fields: [text('name', 'Name'), text('contact', 'Contact')] });
    await opened('schema', { customers: plain });
    expect(shown('message-no-suggestion')!.textContent).toBe('No field of People is called e-mail. Tick the fields that hold the addresses.');
    expect(shown('message-others')).not.toBeNull();
    expect(box('Contact').checked).toBe(false);
    expect(save().disabled).toBe(true);
    await fireEvent.click(box('Contact'));
    expect(save().disabled).toBe(false);
    await fireEvent.click(shown('message-other-fields')!);
    expect(shown('message-others')).toBeNull();
  });

  it("with an app template's table to adopt, asks where to keep them, chooses it first, and hides the key, name and form", async () => {
    const old: Adoptable = { customers: 't_people', table: 't_old', relationship: 'Old mail', fields: messageTable().fields };
    await opened('schema', { adoptable: [old], joins: [{ ...join('Old mail', 't_people', 't_old'), from: { table: 't_people', fields: ['name'] } }] });
    expect(screen.getByText('Where should the messages be kept?')).toBeInTheDocument();
    expect((screen.getByLabelText(/^Use t_old, which is already there/) as HTMLInputElement).checked).toBe(true);
    expect([shown('message-key'), shown('message-table-name'), shown('message-form')]).toEqual([null, null, null]);
    await fireEvent.click(save());
    await wasSent();
    expect(sent[0]).toMatchObject({ key: 'name', name: 't_old', join_name: 'Old mail', form: null, adopt: { table: 't_old', fields: old.fields } });
    cleanup();
    messages.forget();
    await opened('schema', { adoptable: [old] });
    await fireEvent.click(screen.getByLabelText('Make a new table'));
    expect(shown('message-table-name')).not.toBeNull();
  });

  it('shows a refusal about the key under the key field, and any other at the end', async () => {
    const repeats = {
      error: 'invalid',
      data: { message: 'repeats', said: { key: 'messages.keyRepeats', params: { field: 'Name', count: '2', value: 'Ann' } } },
    };
    await opened('schema', { refuse: repeats });
    await fireEvent.click(save());
    await vi.waitFor(() => expect(shown('message-key-problem')?.textContent).toContain('Ann'));
    expect(shown('message-key')!.classList.contains('border-red-500')).toBe(true);
    expect(shown('message-setup-failure')).toBeNull();
  });

  it('from the form designer, puts the panel on the form being designed and sends no form', async () => {
    await opened('designer');
    expect(shown('message-setup-on-this-form')!.textContent).toBe('The Messages panel goes on the form you are designing.');
    expect(shown('message-form')).toBeNull();
    await fireEvent.click(save());
    await wasSent();
    expect(sent[0]!.form).toBeNull();
  });

  it('from the browse grid, shows the table with the form that got the panel', async () => {
    navigation.openTable('t_people', 'List');
    await opened('browse');
    expect((shown('message-form') as HTMLSelectElement).value).toBe('List');
    await fireEvent.click(save());
    await wasSent();
    await vi.waitFor(() => expect(messages.settingUp).toBeNull());
    expect(navigation.view).toMatchObject({ screen: 'table', table: 't_people', form: 'List' });
  });

  it('for a change, starts from the set-up, says what it lost and how many originals it keeps, and warns before they go', async () => {
    const kept = messageTable({ kept_originals: { count: 3, bytes: 5 * 1048576 }, missing: ['Subject', 'People mail'], label: 'name' });
    await opened('schema', { tables: [kept] });
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('E-mail messages for People');
    expect(shown('message-setup-kept-in')!.textContent).toBe('The messages are kept in People messages.');
    expect(shown('message-setup-missing')!.textContent).toBe(
      'Something that keeps messages is gone: Subject in People messages, the join “People mail”. Press Save to make it again.',
    );
    expect(shown('message-setup-kept')!.textContent).toBe('Originals kept: 3 (5 MB).');
    expect([shown('message-key'), shown('message-table-name'), shown('message-form')]).toEqual([null, null, null]);
    expect(save().textContent).toBe('Save');
    expect(shown('message-originals-go')).toBeNull();
    await fireEvent.click(shown('message-keep-originals')!);
    expect(shown('message-originals-go')?.textContent).toBe('The 3 originals kept now (5 MB) will be deleted when you save. The messages stay.');
    await fireEvent.click(save());
    await wasSent();
    expect(sent[0]).toMatchObject({ name: 'People messages', join_name: 'People mail', keeps_originals: false, form: null, label: 'name' });
    expect([sent[0]!.names.subject, sent[0]!.names.text]).toEqual(['Topic', 'Text']);
  });
});
