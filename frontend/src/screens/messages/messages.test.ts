// The message screens' rules: the names a set-up sends, the places offered for addresses, what a set-up has
// lost, files dropped on a record, and a set-up that finished.
import { afterEach, describe, expect, it } from 'vitest';
import { tEnglish as t, translateIn } from '../../i18n';
import type { FieldDef, TableDef } from '../../wire/protocol';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import {
  addressCandidates,
  candidateKey,
  fieldNames,
  isEmailName,
  isLabelName,
  isNumberName,
  keyLabelOf,
  lostLine,
  missingParts,
  proposedJoinName,
  proposedKey,
  proposedLabel,
  proposedTableName,
} from './setupDraft';
import { MessagesStore } from './messages.svelte';
import { messageTable } from '../../testing/records';

const field = (ident: string, display_name: string, kind: string, more: Partial<FieldDef> = {}) =>
  ({ ident, display_name, field_type: { kind }, summarises: false, calculated: false, ...more }) as unknown as FieldDef;
const table = (ident: string, display_name: string, fields: FieldDef[]) => ({ ident, display_name, fields }) as unknown as TableDef;

const setup = messageTable();

afterEach(() => resetHost());

describe('the names a set-up makes its fields with', () => {
  const named = (display_name: string, key = '_id', fields: FieldDef[] = []) => keyLabelOf(t, table('t', display_name, fields), key);

  it('takes the catalogue texts, the record-number name with the table, capitals for a table named in capitals', () => {
    expect(fieldNames(t, 'Customers', 'Customer No.')).toEqual({
      key: 'Customer No.',
      sent: 'Sent',
      from: 'From',
      to: 'To',
      cc: 'Cc',
      subject: 'Subject',
      text: 'Text',
      attachments: 'Attachments',
      message_id: 'Message ID',
    });
    expect(named('Customers')).toBe('Customers No.');
    const shouted = fieldNames(t, 'ACME 2', named('ACME 2'));
    expect([shouted.key, shouted.sent, shouted.message_id]).toEqual(['ACME 2 NO.', 'SENT', 'MESSAGE ID']);
    // A key field's own name is kept as it is; "123" holds no letter, so nothing is raised.
    expect(named('ACME', 'code', [field('code', 'Code', 'text')])).toBe('Code');
    expect(fieldNames(t, '123', named('123')).sent).toBe('Sent');
    expect(keyLabelOf((k, p) => translateIn('de', k, p), table('t', 'Kunden', []), '_id')).toBe('Kunden Nr.');
  });

  it("keeps the names a changed set-up's fields have now, and the catalogue text for a field that is gone", () => {
    const names = fieldNames(t, 'People', 'People No.', { subject: 'Topic' });
    expect([names.subject, names.text]).toEqual(['Topic', 'Text']);
  });

  it('proposes a table name and a join name no other has, with 2, 3 and so on', () => {
    expect(proposedTableName(t, 'CUSTOMERS', [{ display_name: 'CUSTOMERS' }])).toBe('MESSAGES');
    expect(proposedTableName(t, 'Customers', [{ display_name: 'Customers' }, { display_name: ' messages ' }])).toBe('Messages 2');
    expect(proposedTableName(t, 'Customers', [{ display_name: 'Messages' }, { display_name: 'Messages 2' }])).toBe('Messages 3');
    const join = (name: string) => ({ name, from: { table: 'a', fields: [] }, to: { table: 'b', fields: [] } });
    expect(proposedJoinName(t, [join('Orders')])).toBe('Messages');
    expect(proposedJoinName(t, [join('Messages')])).toBe('Messages 2');
    // Only the exact name counts for a join.
    expect(proposedJoinName(t, [join('messages')])).toBe('Messages');
  });
});

describe('what a set-up proposes from the names of fields', () => {
  it('tells e-mail, label and number fields by their names', () => {
    expect(['E-mail', 'Email', 'MAIL', 'Address'].map(isEmailName)).toEqual([true, true, true, false]);
    expect(['Company', 'Full name', 'Firma', 'Nom', 'Naam', 'Nome', 'City'].map(isLabelName)).toEqual([true, true, true, true, true, true, false]);
    const numbers = ['Customer No.', 'Kundennummer', 'Code', 'N°', 'Αρ.', '顧客番号', 'No of client', 'ID card', 'Número', ' Client nr '];
    expect(numbers.filter((n) => !isNumberName(n))).toEqual([]);
    expect(['Notes', 'Name', 'Identity'].filter(isNumberName)).toEqual([]);
  });

  const people = (...fields: FieldDef[]) => table('t_people', 'People', fields);
  const contacts = table('t_contacts', 'Contacts', [field('mail', 'Mail', 'text')]);
  const join = (name: string, near: string[]) => ({ name, from: { table: 't_people', fields: near }, to: { table: 't_contacts', fields: ['p'] } });

  it('proposes a unique field as the key before a required one named like a number, else the record number', () => {
    const required = field('nr', 'Customer No.', 'text', { required: true });
    expect(proposedKey(people(required, field('code', 'Code', 'text', { unique: true })), [], [])).toBe('code');
    expect(proposedKey(people(required, field('u', 'Total', 'text', { unique: true, calculated: true })), [], [])).toBe('nr');
    expect(proposedKey(people(field('nr', 'Customer No.', 'text')), [], [])).toBe('_id');
  });

  it('proposes the key of the first join that reaches a table with an e-mail field, when it is a plain field', () => {
    const fields = [field('ref', 'Ref', 'text'), field('calc', 'Calc', 'text', { calculated: true })];
    expect(proposedKey(people(...fields), [join('Contacts', ['ref'])], [{ join: 'Contacts', def: contacts }])).toBe('ref');
    expect(proposedKey(people(...fields), [join('Contacts', ['calc'])], [{ join: 'Contacts', def: contacts }])).toBe('_id');
    expect(proposedKey(people(...fields), [join('Contacts', ['ref', 'calc'])], [{ join: 'Contacts', def: contacts }])).toBe('_id');
  });

  it('names records by a field named like a name, else the first text that is neither key nor address', () => {
    expect(proposedLabel(people(field('email', 'Email', 'text'), field('city', 'City', 'text'), field('firm', 'Company', 'text')), '_id')).toBe('firm');
    expect(proposedLabel(people(field('code', 'Code', 'text'), field('email', 'Email', 'text'), field('city', 'City', 'text')), 'code')).toBe('city');
    expect(proposedLabel(people(field('email', 'Email', 'text'), field('n', 'Count', 'integer')), '_id')).toBe('');
  });

  it("offers the table's own text and memo fields in order, then each joined table's, those named e-mail suggested", () => {
    const own = people(
      field('name', 'Name', 'text'),
      field('n', 'Count', 'integer'),
      field('email', 'Email', 'text'),
      field('notes', 'Notes', 'memo'),
      field('s', 'Sum', 'text', { summarises: true }),
    );
    const offered = addressCandidates(own, [{ join: 'Contacts of people', def: contacts }]);
    expect(offered.map((c) => [c.key, c.field, c.through?.table ?? null, c.suggested])).toEqual([
      ['field:name', 'Name', null, false],
      ['field:email', 'Email', null, true],
      ['field:notes', 'Notes', null, false],
      ['related:Contacts of people:mail', 'Mail', 'Contacts', true],
    ]);
    expect(offered.map((c) => candidateKey(c.source))).toEqual(offered.map((c) => c.key));
  });
});

describe('what a set-up has lost', () => {
  it("tells a lost join from a lost field by comparing with the join's name", () => {
    expect(missingParts(t, { ...setup, missing: ['Topic', 'People mail'] }, 'Mail')).toEqual(['Topic in Mail', 'the join “People mail”']);
    expect(lostLine(t, { ...setup, missing: ['Topic', 'People mail'] }, 'Mail', ', ')).toBe(
      'Something that keeps messages is gone: Topic in Mail, the join “People mail”. Press Change…, then Save, to make it again.',
    );
    expect([missingParts(t, setup, 'Mail'), lostLine(t, setup, 'Mail', ', ')]).toEqual([[], null]);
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

  it("end with the engine's refusal", async () => {
    fakeHost({ add_messages: () => Promise.reject({ error: 'denied', data: { action: "change 'People mail'", said: { key: 'denied.change', params: {} } } }) });
    await expect(new MessagesStore().addFiles(setup, 7, [new File(['x'], 'a.eml')])).rejects.toBeTruthy();
  });
});

describe('a set-up that finished', () => {
  it('is taken once, by the screen that opened it, within ten seconds, with the form that got the panel', async () => {
    fakeHost({ set_up_messages: () => ({ response: 'message_tables', data: { tables: [setup], adoptable: [], may_set_up: true } }) });
    const store = new MessagesStore();
    store.openSetUp('t_people', 'designer');
    await store.setUp({ customers: 't_people' } as never);
    expect([store.settingUp, store.made]).toEqual(['t_people', null]);
    store.closeSetUp({ form: 'Card' });
    expect(store.settingUp).toBeNull();
    expect([store.takeMade('browse', 't_people'), store.takeMade('designer', 't_other')]).toEqual([null, null]);
    expect([store.takeMade('designer', 't_people'), store.takeMade('designer', 't_people')]).toEqual([{ form: 'Card' }, null]);
    store.made = { table: 't_people', from: 'designer', form: null, stamp: Date.now() - 10_001, taken: false };
    expect(store.takeMade('designer', 't_people')).toBeNull();
  });

  it('cancelled, makes nothing', () => {
    const store = new MessagesStore();
    store.openSetUp('t_people', 'browse');
    store.closeSetUp();
    expect([store.settingUp, store.made]).toEqual([null, null]);
  });

  it('knows from a refused listing when the sharing computer is too old for message tables', async () => {
    const older = { error: 'invalid', data: { message: 'older', said: { key: 'net.olderHost', params: {} } } };
    const answers = [() => Promise.reject(older), () => Promise.reject({ error: 'internal', data: { message: 'gone' } })];
    fakeHost({ list_message_tables: () => answers.shift()!() });
    const store = new MessagesStore();
    await store.load();
    expect([store.olderHost, store.loaded, store.tables]).toEqual([true, true, []]);
    await store.load();
    expect(store.olderHost).toBe(false);
  });

  it('may be kept only for a table that is no customers, message or address table', () => {
    const store = new MessagesStore();
    store.listed = {
      tables: [{ ...setup, addresses: [{ source: 'related', relationship: 'People contacts', field: 'mail' }] }],
      adoptable: [],
      may_set_up: true,
    };
    const far = (name: string, from: string) => (name === 'People contacts' && from === 't_people' ? 't_contacts' : null);
    expect(['t_orders', 't_people', 't_mail', 't_contacts'].map((table) => store.mayKeep(table, far))).toEqual([true, false, false, false]);
    store.listed = { ...store.listed, may_set_up: false };
    expect(store.mayKeep('t_orders', far)).toBe(false);
  });
});
