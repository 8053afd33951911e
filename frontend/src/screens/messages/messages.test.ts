// The message screens' rules: the names a set-up sends, the places offered for addresses, what a set-up has
// lost, files dropped on a record, and a set-up that finished.
import { afterEach, describe, expect, it } from 'vitest';
import { tEnglish as t, translateIn } from '../../i18n';
import type { FieldDef, TableDef } from '../../engine/protocol';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { addressOffers, chosenInOfferOrder, fieldNames, missingLines, setupOf, type SetupDraft } from './setupDraft';
import { MessagesStore } from './messages.svelte';
import { messageTable } from '../../testing/records';

const field = (ident: string, display_name: string, kind: string, more: Partial<FieldDef> = {}) =>
  ({ ident, display_name, field_type: { kind }, summarises: false, calculated: false, ...more }) as unknown as FieldDef;
const table = (ident: string, display_name: string, fields: FieldDef[]) => ({ ident, display_name, fields }) as unknown as TableDef;

const setup = messageTable();

afterEach(() => resetHost());

describe('the names a set-up makes its fields with', () => {
  it('takes the catalogue texts, the record-number name with the table, capitals for a table named in capitals', () => {
    expect(fieldNames(t, 'Customers', { fieldName: 'Customer No.' })).toEqual({
      key: 'Customer No.', sent: 'Sent', from: 'From', to: 'To', cc: 'Cc', subject: 'Subject', text: 'Text', attachments: 'Attachments', message_id: 'Message ID',
    });
    expect(fieldNames(t, 'Customers', { recordNumber: true }).key).toBe('Customers No.');
    const shouted = fieldNames(t, 'ACME 2', { recordNumber: true });
    expect([shouted.key, shouted.sent, shouted.message_id]).toEqual(['ACME 2 NO.', 'SENT', 'MESSAGE ID']);
    // A key field's own name is kept as it is; "123" holds no letter, so nothing is raised.
    expect(fieldNames(t, 'ACME', { fieldName: 'Code' }).key).toBe('Code');
    expect(fieldNames(t, '123', { recordNumber: true }).sent).toBe('Sent');
    expect(fieldNames((k, p) => translateIn('de', k, p), 'Kunden', { recordNumber: true }).key).toBe('Kunden Nr.');
  });

  it('keeps the names a changed set-up\'s fields have now, and the catalogue text for a field that is gone', () => {
    const names = fieldNames(t, 'People', { recordNumber: true }, { subject: 'Topic' });
    expect([names.subject, names.text]).toEqual(['Topic', 'Text']);
  });
});

describe('where the addresses are', () => {
  const people = table('t_people', 'People', [field('name', 'Name', 'text'), field('n', 'Count', 'integer'), field('email', 'Email', 'text'), field('notes', 'Notes', 'memo'), field('s', 'Sum', 'text', { summarises: true })]);
  const contacts = table('t_contacts', 'Contacts', [field('mail', 'Mail', 'text')]);

  it('offers the table\'s own text and memo fields in order, then each joined table\'s, and sends the chosen in that order once', () => {
    const offers = addressOffers(people, [{ relationship: 'Contacts of people', table: contacts }]);
    expect(offers.map((o) => [o.field, o.through])).toEqual([['Name', null], ['Email', null], ['Notes', null], ['Mail', 'Contacts']]);
    const related = offers[3]!.source;
    const chosen = chosenInOfferOrder(offers, [related, { source: 'field', field: 'email' }, { source: 'field', field: 'email' }]);
    expect(chosen).toEqual([{ source: 'field', field: 'email' }, { source: 'related', relationship: 'Contacts of people', field: 'mail' }]);
  });

  it('builds the set-up: an adopted table brings its join, a blank form none', () => {
    const draft: SetupDraft = { customers: 't_people', key: '_id', name: 'Mail', joinName: ' People mail ', addresses: [{ source: 'field', field: 'email' }], label: 'name', keepsOriginals: true, form: '  ', adopt: null };
    const names = fieldNames(t, 'People', { recordNumber: true });
    const offers = addressOffers(people, []);
    const made = setupOf(draft, names, offers);
    expect(made).toEqual({ customers: 't_people', key: '_id', name: 'Mail', join_name: ' People mail ', names, addresses: [{ source: 'field', field: 'email' }], label: 'name', keeps_originals: true, form: null });
    expect('adopt' in made).toBe(false);
    const adopted = setupOf({ ...draft, adopt: { customers: 't_people', table: 't_old', relationship: 'Old mail', fields: setup.fields } }, names, offers);
    expect([adopted.join_name, adopted.adopt]).toEqual(['Old mail', { table: 't_old', fields: setup.fields }]);
  });
});

describe('what a set-up has lost', () => {
  it('tells a lost join from a lost field by comparing with the join\'s name', () => {
    expect(missingLines(t, { ...setup, missing: ['Topic', 'People mail'] }, 'Mail')).toEqual([
      'The field “Topic” is gone from Mail. Press Change…, then Save, to make it again.',
      'The join “People mail” is gone. Press Change…, then Save, to make it again.',
    ]);
    expect(missingLines(t, setup, 'Mail')).toEqual([]);
  });
});

describe('files dropped on a record', () => {
  it('are filed on that record at once, with nothing read beforehand', async () => {
    const goes = { name: 'a.eml', subject: 'Hi', from: 'ann@example.com', goes_on: [{ id: 7, label: 'Ann' }], already_on: [] };
    const engine = fakeHost({ add_messages: () => ({ response: 'messages_read', data: [goes] }) });
    const store = new MessagesStore();
    expect(await store.addFiles(setup, 7, [new File([new Uint8Array([0, 255, 65])], 'a.eml')])).toEqual([goes]);
    expect(engine.sent.map((c) => c.command)).toEqual(['add_messages']);
    expect(engine.named('add_messages')[0]!.args).toEqual({ table: 't_mail', files: [{ name: 'a.eml', bytes: 'AP9B' }], record: 7 });
  });

  it('end with the engine\'s refusal', async () => {
    fakeHost({ add_messages: () => Promise.reject({ error: 'denied', data: { action: "change 'People mail'", said: { key: 'denied.change', params: {} } } }) });
    await expect(new MessagesStore().addFiles(setup, 7, [new File(['x'], 'a.eml')])).rejects.toBeTruthy();
  });
});

describe('a set-up that finished', () => {
  it('is taken once, by the screen that opened it, within ten seconds', async () => {
    fakeHost({ set_up_messages: () => ({ response: 'message_tables', data: { tables: [setup], adoptable: [], may_set_up: true } }) });
    const store = new MessagesStore();
    store.openSetUp('t_people', 'designer');
    await store.setUp({ customers: 't_people' } as never);
    expect([store.takeMade('browse', 't_people'), store.takeMade('designer', 't_other')]).toEqual([false, false]);
    expect([store.takeMade('designer', 't_people'), store.takeMade('designer', 't_people')]).toEqual([true, false]);
    store.made = { table: 't_people', from: 'designer', stamp: Date.now() - 10_001, taken: false };
    expect(store.takeMade('designer', 't_people')).toBe(false);
  });

  it('may be kept only for a table that is no customers, message or address table', () => {
    const store = new MessagesStore();
    store.listed = { tables: [{ ...setup, addresses: [{ source: 'related', relationship: 'People contacts', field: 'mail' }] }], adoptable: [], may_set_up: true };
    const far = (name: string, from: string) => (name === 'People contacts' && from === 't_people' ? 't_contacts' : null);
    expect(['t_orders', 't_people', 't_mail', 't_contacts'].map((table) => store.mayKeep(table, far))).toEqual([true, false, false, false]);
    store.listed = { ...store.listed, may_set_up: false };
    expect(store.mayKeep('t_orders', far)).toBe(false);
  });
});
