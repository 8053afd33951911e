// A record's Messages panel: its newest hundred messages and the line counting the older ones, why it cannot
// take files (a draft, no record, a role that may not create, a busy form), and what a filing did.
import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import type { MessageRead } from '../../wire/generated/commands';
import type { Row, Value } from '../../wire/protocol';
import { tEnglish as t } from '../../i18n';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { messageTable, rowPage, tableDef } from '../../testing/records';
import { schema } from '../../app/schema.svelte';
import MessagesPanel from './MessagesPanel.svelte';
import { messages } from './messages.svelte';
import { canAdd, moreLine, outcomeLines, reasonNotToAdd, refusedDropReason, type PanelState } from './messagesPanelRules';

const setup = messageTable();
const text = (value: string): Value => ({ type: 'text', value });
const ann: Row = { id: 7, version: 1, values: [] } as unknown as Row;

/** An engine whose record 7 has `count` messages, newest first. */
function mailbox(count: number, rights = { create: true, update: true, delete: true }) {
  return fakeHost({
    describe_table: () => ({ response: 'table', data: tableDef({ ident: 't_mail', display_name: 'People mail', rights, fields: [] }) }),
    related_rows: ({ offset, limit }) => {
      const all = Array.from({ length: count }, (_, i) => ({ id: 1000 - i, version: 1, values: [text(`m${i}@example.com`), text(`Subject ${i + 1}`)] }));
      const from = Number(offset ?? 0);
      return {
        response: 'rows',
        data: rowPage({ columns: ['f2', 'f5'], rows: all.slice(from, from + Number(limit)), offset: from, total: count, table_total: count }),
      };
    },
  });
}

afterEach(() => {
  resetHost();
  schema.forget('t_mail');
  messages.forget();
});

describe('what the Messages panel may take', () => {
  const base: PanelState = { hasRecord: true, draft: false, mayCreate: true, editable: true, adding: false };
  it.each<[string, Partial<PanelState>, string | null, boolean, string | null]>([
    ['a saved record on an open form', {}, null, true, null],
    ['a draft, whatever else', { draft: true, mayCreate: false }, 'messages.panel.saveFirst', false, 'messages.panel.saveFirst'],
    ['no record', { hasRecord: false, mayCreate: false }, 'messages.panel.noRecord', false, 'messages.panel.noRecord'],
    ['a role that may not create', { mayCreate: false }, 'messages.panel.mayNotAdd', false, 'messages.panel.mayNotAdd'],
    ['a form not open for changes', { editable: false }, null, false, 'messages.panel.notNow'],
    ['an add under way', { adding: true }, null, false, 'messages.panel.notNow'],
  ])('%s', (_, change, reason, addable, refused) => {
    const s = { ...base, ...change };
    expect([reasonNotToAdd(s), canAdd(s), refusedDropReason(s)]).toEqual([reason, addable, refused]);
  });

  it('counts the older messages only when some are not shown', () => {
    expect(moreLine(t, 150, 100, 'People mail')).toBe('And 50 older messages. People mail has them all.');
    expect(moreLine(t, 101, 100, 'People mail')).toBe('And 1 older message. People mail has them all.');
    expect(moreLine(t, 100, 100, 'People mail')).toBeNull();
  });

  it('says how many were added, names those already there by subject or file name, and each refusal', () => {
    const read = (over: Partial<MessageRead>): MessageRead => ({ name: 'a.eml', subject: 'Offer', from: '', goes_on: [], already_on: [], ...over });
    const lines = outcomeLines(t, [
      read({ goes_on: [{ id: 7, label: 'Ann' }] }),
      read({ name: 'b.eml', subject: '  Old news ', already_on: [{ id: 7, label: 'Ann' }] }),
      read({ name: 'c.eml', subject: '', already_on: [{ id: 7, label: 'Ann' }] }),
      read({ name: 'd.msg', refused: { error: 'invalid', data: { message: 'The file d.msg can’t be read.' } } as never }),
    ]);
    expect(lines).toEqual(['1 message added.', 'Already on this record: Old news, c.eml.', 'The file d.msg can’t be read.']);
  });
});

describe('the Messages panel', () => {
  it('shows the newest hundred of 150 messages and counts the other 50', async () => {
    const engine = mailbox(150);
    render(MessagesPanel, { setup, table: 't_people', record: ann, editable: true });
    await screen.findByText('150 messages');
    expect(engine.named('related_rows')[0]!.args).toMatchObject({
      relationship: 'People mail',
      table: 't_people',
      id: 7,
      sort: [{ field: 'f1', descending: true }],
      offset: 0,
      limit: 100,
    });
    expect(document.querySelectorAll('[data-message-row]')).toHaveLength(100);
    expect(document.querySelector('[data-messages-more]')?.textContent).toBe('And 50 older messages. People mail has them all.');
    expect(screen.getByRole('group', { name: 'Messages' }).getAttribute('data-drop')).toBe('messages');
  });

  it('asks nothing for a draft and refuses files dropped on it with the reason', async () => {
    const engine = mailbox(3);
    render(MessagesPanel, { setup, table: 't_people', record: ann, draft: true, editable: true });
    await screen.findByText('Save this record first. Then you can add messages to it.');
    const group = screen.getByRole('group', { name: 'Messages' });
    const files = [new File(['x'], 'a.eml')];
    await fireEvent.drop(group, { dataTransfer: { types: ['Files'], files } });
    await waitFor(() => expect(document.querySelector('[data-messages-outcome]')?.textContent).toContain('Save this record first.'));
    expect(engine.named('related_rows')).toHaveLength(0);
    expect(engine.named('add_messages')).toHaveLength(0);
  });

  it('offers no Add button to a role that may not create, and says why when files are dropped', async () => {
    const engine = mailbox(0, { create: false, update: false, delete: false });
    render(MessagesPanel, { setup, table: 't_people', record: ann, editable: true });
    await screen.findByText('Your role may not add messages here.');
    expect(document.querySelector('[data-messages-add]')).toBeNull();
    await fireEvent.drop(screen.getByRole('group', { name: 'Messages' }), { dataTransfer: { types: ['Files'], files: [new File(['x'], 'a.eml')] } });
    await waitFor(() => expect(document.querySelector('[data-messages-outcome]')?.textContent).toContain('Your role may not add messages here.'));
    expect(engine.named('add_messages')).toHaveLength(0);
  });

  it('shows no messages yet on a saved record, with the Add button that files the chosen files on it', async () => {
    const engine = fakeHost({
      describe_table: () => ({ response: 'table', data: tableDef({ ident: 't_mail', display_name: 'People mail', fields: [] }) }),
      related_rows: () => ({ response: 'rows', data: rowPage({ columns: [], rows: [], offset: 0, total: 0, table_total: 0 }) }),
      add_messages: ({ files }) => ({
        response: 'messages_read',
        data: (files as { name: string }[]).map((f) => ({ name: f.name, subject: 'Offer', from: '', goes_on: [{ id: 7, label: 'Ann' }], already_on: [] })),
      }),
    });
    render(MessagesPanel, { setup, table: 't_people', record: ann, editable: true });
    await screen.findByText('No messages on this record yet. Drop a saved message here, or press Add a message…');
    const picker = document.querySelector('[data-messages-picker]') as HTMLInputElement;
    expect(picker.accept).toBe('.eml,.msg,message/rfc822,application/vnd.ms-outlook');
    Object.defineProperty(picker, 'files', { value: [new File(['x'], 'a.eml')], configurable: true });
    await fireEvent.change(picker);
    await waitFor(() => expect(engine.named('add_messages')).toHaveLength(1));
    expect(engine.named('add_messages')[0]!.args).toMatchObject({ table: 't_mail', record: 7 });
    expect(engine.named('read_messages')).toHaveLength(0);
    await waitFor(() => expect(document.querySelector('[data-messages-outcome]')?.textContent?.trim()).toBe('1 message added.'));
  });

  it('files two dropped files at once, says one was added and names the other already there, and reads the rows again', async () => {
    let filed = 0;
    let release: () => void = () => {};
    const engine = fakeHost({
      describe_table: () => ({ response: 'table', data: tableDef({ ident: 't_mail', display_name: 'People mail', fields: [] }) }),
      related_rows: () => ({
        response: 'rows',
        data: rowPage({
          columns: ['f5'],
          rows: Array.from({ length: filed }, (_, i) => ({ id: 900 + i, version: 1, values: [text('Old news')] })),
          offset: 0,
          total: filed,
          table_total: filed,
        }),
      }),
      add_messages: async ({ files }) => {
        await new Promise<void>((done) => (release = done));
        filed = 2;
        const [first, second] = files as { name: string }[];
        return {
          response: 'messages_read',
          data: [
            { name: first!.name, subject: 'Our offer', from: 'ann@example.com', goes_on: [{ id: 7, label: 'Ann' }], already_on: [] },
            { name: second!.name, subject: 'Old news', from: 'ann@example.com', goes_on: [], already_on: [{ id: 7, label: 'Ann' }] },
          ],
        };
      },
    });
    render(MessagesPanel, { setup, table: 't_people', record: ann, editable: true });
    await screen.findByText('No messages');
    const group = screen.getByRole('group', { name: 'Messages' });
    await fireEvent.drop(group, { dataTransfer: { types: ['Files'], files: [new File(['a'], 'offer.eml'), new File(['b'], 'old.msg')] } });
    const outcome = () => [...document.querySelectorAll('[data-messages-outcome] p')].map((p) => p.textContent);
    await waitFor(() => expect(outcome()).toEqual(['Adding…']));
    // A drop while the filing runs is not taken, and says why once the filing has said what it did.
    await fireEvent.drop(group, { dataTransfer: { types: ['Files'], files: [new File(['c'], 'more.eml')] } });
    release();
    await waitFor(() =>
      expect(outcome()).toEqual([
        'Messages can’t be added while a record is being saved or a macro is running. Drop the message again in a moment.',
        '1 message added.',
        'Already on this record: Old news.',
      ]),
    );
    expect(engine.named('add_messages')).toHaveLength(1);
    expect(engine.named('add_messages')[0]!.args.files.map((f) => f.name)).toEqual(['offer.eml', 'old.msg']);
    await screen.findByText('2 messages');
  });

  it('keeps what a filing did when news reads the set-ups again or the form draws the panel anew, until the record changes', async () => {
    fakeHost({
      describe_table: () => ({ response: 'table', data: tableDef({ ident: 't_mail', display_name: 'People mail', fields: [] }) }),
      related_rows: () => ({ response: 'rows', data: rowPage({ columns: [], rows: [], offset: 0, total: 0, table_total: 0 }) }),
      add_messages: () => ({
        response: 'messages_read',
        data: [{ name: 'a.eml', subject: 'Offer', from: '', goes_on: [{ id: 7, label: 'Ann' }], already_on: [] }],
      }),
    });
    const said = () => document.querySelector('[data-messages-outcome]')?.textContent?.trim();
    const first = render(MessagesPanel, { setup, table: 't_people', record: ann, editable: true });
    await screen.findByText('No messages');
    await fireEvent.drop(screen.getByRole('group', { name: 'Messages' }), { dataTransfer: { types: ['Files'], files: [new File(['a'], 'a.eml')] } });
    await waitFor(() => expect(said()).toBe('1 message added.'));
    // The set-ups read again after the filing's news: the same message table, in a new object.
    await first.rerender({ setup: { ...setup }, table: 't_people', record: { ...ann }, editable: true });
    expect(said()).toBe('1 message added.');
    // The form drew itself again while news arrived: a new panel on the same record.
    first.unmount();
    const again = render(MessagesPanel, { setup: { ...setup }, table: 't_people', record: ann, editable: true });
    await waitFor(() => expect(said()).toBe('1 message added.'));
    await again.rerender({ setup, table: 't_people', record: { ...ann, id: 8 }, editable: true });
    await waitFor(() => expect(said()).toBe(''));
    // Back on the first record the filing is not said again: the record changed in between.
    await again.rerender({ setup, table: 't_people', record: ann, editable: true });
    await waitFor(() => expect(said()).toBe(''));
  });

  it("shows the engine's refusal of a filing under the rows", async () => {
    fakeHost({
      describe_table: () => ({ response: 'table', data: tableDef({ ident: 't_mail', display_name: 'People mail', fields: [] }) }),
      related_rows: () => ({ response: 'rows', data: rowPage({ columns: [], rows: [], offset: 0, total: 0, table_total: 0 }) }),
      add_messages: () => Promise.reject({ error: 'invalid', data: { message: 'The messages can’t be filed now.', said: null } }),
    });
    render(MessagesPanel, { setup, table: 't_people', record: ann, editable: true });
    await screen.findByText('No messages');
    await fireEvent.drop(screen.getByRole('group', { name: 'Messages' }), { dataTransfer: { types: ['Files'], files: [new File(['a'], 'offer.eml')] } });
    await waitFor(() => expect(document.querySelector('[data-messages-add-error]')?.textContent).toBe('The messages can’t be filed now.'));
  });
});
