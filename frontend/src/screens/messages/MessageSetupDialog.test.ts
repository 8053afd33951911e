// The message set-up dialog: what it says of a new set-up and of kept originals, and the form the panel goes on.
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import type { MessageTable } from '../../engine/generated/commands';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { fieldDef, messageTable, tableDef } from '../../testing/records';
import { schema } from '../../app/schema.svelte';
import MessageSetupDialog from './MessageSetupDialog.svelte';
import { messages, type SetupFrom } from './messages.svelte';

const people = tableDef({
  ident: 't_people',
  display_name: 'People',
  fields: [fieldDef({ ident: 'email', display_name: 'E-mail', field_type: { kind: 'text', max_len: null } })],
});
const mail = tableDef({ ident: 't_mail', display_name: 'People messages' });
const times = { created_at: '2026-01-01 10:00:00', updated_at: '2026-01-01 10:00:00' };

async function opened(tables: MessageTable[], from: SetupFrom): Promise<void> {
  fakeHost({
    list_message_tables: () => ({ response: 'message_tables', data: { tables, may_set_up: true, adoptable: [] } }),
    describe_table: (args) => ({ response: 'table', data: args.table === 't_mail' ? mail : people }),
    list_relationships: () => ({ response: 'relationships', data: [] }),
    list_forms: () => ({ response: 'forms', data: [{ form: { name: 'Card', width: 96, items: [], when_opened: null, when_new: null }, ...times }] }),
  });
  await messages.load();
  messages.openSetUp('t_people', from);
  render(MessageSetupDialog);
}

const save = () => document.querySelector('[data-test="message-setup-save"]')!;
const shown = (test: string) => document.querySelector(`[data-test="${test}"]`);

afterEach(() => {
  cleanup();
  messages.forget();
  schema.reset();
  resetHost();
});

describe('the message set-up dialog', () => {
  it('says what a new set-up makes, offers the forms from the schema, and makes it', async () => {
    await opened([], 'schema');
    expect(await screen.findByText(/^Velkora makes a table for the messages, joins it to People/, {}, { timeout: 3000 })).toBeInTheDocument();
    expect(shown('message-form')).not.toBeNull();
    expect(shown('message-setup-on-this-form')).toBeNull();
    expect(save().textContent).toBe('Make it');
  });

  it('from the form designer, puts the panel on the form being designed instead of offering one', async () => {
    await opened([], 'designer');
    expect(await screen.findByText('The Messages panel goes on the form you are designing.', {}, { timeout: 3000 })).toBeInTheDocument();
    expect(shown('message-form')).toBeNull();
  });

  it('for a set-up keeping originals, says how many and warns before they go', async () => {
    await opened([messageTable({ kept_originals: { count: 3, bytes: 5 * 1048576 } })], 'schema');
    expect(await screen.findByText('Originals kept: 3 (5 MB).', {}, { timeout: 3000 })).toBeInTheDocument();
    expect(save().textContent).toBe('Save');
    expect(shown('message-originals-go')).toBeNull();
    await fireEvent.click(shown('message-keep-originals')!);
    expect(shown('message-originals-go')?.textContent).toBe('The 3 originals kept now (5 MB) will be deleted when you save. The messages stay.');
  });
});
