// The E-mail Messages card of a table in Schema: on which forms the Messages panel is, and the way to Browse.
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import type { Form } from '../../wire/generated/commands';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { messageTable, tableDef } from '../../testing/records';
import { navigation } from '../../app/window/navigation.svelte';
import { formsList } from '../../app/designs/formsList.svelte';
import MessagesCard from './MessagesCard.svelte';
import { messages } from './messages.svelte';

const people = tableDef({ ident: 't_people', display_name: 'People' });
const times = { created_at: '2026-01-01 10:00:00', updated_at: '2026-01-01 10:00:00' };
const form = (name: string, relationship: string | null): Form => ({
  name,
  width: 96,
  items: relationship ? [{ item: 'related', relationship, columns: ['f1'], sort: null, read_only: true, at: { x: 2, y: 3, w: 92, h: 30 } }] : [],
  when_opened: null,
  when_new: null,
});

function shown(forms: Form[]): void {
  fakeHost({
    list_message_tables: () => ({ response: 'message_tables', data: { tables: [messageTable()], may_set_up: true, adoptable: [] } }),
    list_forms: () => ({ response: 'forms', data: forms.map((f) => ({ form: f, ...times })) }),
  });
  render(MessagesCard, { table: people });
}

// The card reads the message tables, then the table's forms, before it says anything about the panel.
const panelLine = () => screen.findByText(/^The Messages panel is on/, {}, { timeout: 3000 });

afterEach(() => {
  // Gone before the stores forget, so that no card asks the engine again between tests.
  cleanup();
  messages.forget();
  formsList.forget();
  navigation.reset();
  resetHost();
});

describe('the E-mail Messages card', () => {
  it('names the forms that show the Messages panel and shows it in Browse on the first', async () => {
    shown([form('Card', 'People mail'), form('Plain', null), form('Another join', 'People notes'), form('Big card', 'People mail')]);
    expect((await panelLine()).textContent).toBe('The Messages panel is on Big card, Card.');
    await fireEvent.click(screen.getByRole('button', { name: 'Show it in Browse' }));
    expect(navigation.view).toMatchObject({ screen: 'table', table: 't_people', form: 'Big card' });
  });

  it('says how to put the panel on a form when none shows it, with no way to Browse', async () => {
    shown([form('Plain', null)]);
    expect((await panelLine()).textContent).toMatch(/^The Messages panel is on no form\. To put it on one/);
    expect(screen.queryByRole('button', { name: 'Show it in Browse' })).toBeNull();
  });
});
