// Reading and filing .eml and .msg files against the customers whose address they carry, or the
// one record chosen, as the host files them: each message goes on a record by the values of the
// join's fields, a record with nothing in them is told apart, and a message filed on a record's
// key already is not filed again.
import type { CommandError, Filed, MessageRead, Value } from '../../../wire/generated/commands';
import { answer, type EngineCore } from '../ground/engineCore';
import { LARGEST_MAIL_FILE, readMailFile, tooLarge, type MailContent } from './mailRead';
import { mailboxes } from './mailHeaders';
import { NULL, uniqueKey, valueText } from '../value/cellValues';
import { checkMessageTable, keyText, keyValue, refreshPartNames, type JoinedFields } from '../schema/messageJoin';
import { recordHandlers } from '../records/recordCommands';
import { conflict, denied, invalid, Refusal, refuse, said } from '../value/refusals';
import { liveRelationship, sidesFrom } from '../schema/relationshipListing';
import { checkReadRight } from '../ground/roleGate';
import type { MessageTableState, StoredRow, TableState } from '../ground/state';

function decode(bytes: string): Uint8Array {
  const bin = atob(bytes);
  return Uint8Array.from(bin, (c) => c.charCodeAt(0));
}

/** A record the person may see, with the values of its join fields and its label. */
interface Matched {
  keys: Value[];
  label: string;
}

const keysEmpty = (values: Value[]) => values.every((v) => v.type === 'null' || (v.type === 'text' && v.value.trim() === ''));

/** A record's label: its label field when shown and filled, else its key values, else its number. */
function labelOf(e: EngineCore, m: MessageTableState, c: TableState, keyFields: string[], row: StoredRow, keys: Value[]): string {
  const hidden = e.hiddenFields(c.def.ident);
  const label = m.label !== null && c.def.fields.some((f) => f.ident === m.label) && !hidden.has(m.label) ? valueText(row.values[m.label] ?? NULL).trim() : '';
  if (label !== '') return label;
  if (keyFields.some((k) => hidden.has(k))) return `#${row.id}`;
  const words = keys.map((v) => (v.type === 'text' ? v.value.trim() : v.type === 'null' ? '' : valueText(v))).filter((w) => w !== '');
  return words.length > 0 ? words.join(' ') : `#${row.id}`;
}

/** The records of the customers' table the person sees, by id. */
function matchedRecords(e: EngineCore, m: MessageTableState, join: JoinedFields): Map<number, Matched> {
  const c = e.table(m.customers);
  const out = new Map<number, Matched>();
  for (const row of e.visibleRows(c)) {
    const keys = join.customers.map((k) => keyValue(row, k));
    out.set(row.id, { keys, label: labelOf(e, m, c, join.customers, row, keys) });
  }
  return out;
}

/** The refusal to file by addresses the role does not show. */
function checkAddressShown(e: EngineCore, table: string, field: string): void {
  if (!e.hiddenFields(table).has(field)) return;
  const name = e.table(table).def.display_name;
  refuse(denied(`read the e-mail addresses in \u201c${name}\u201d`, said('messages.addressesHidden', { table: name })));
}

/**
 * Each address the set-up's places hold, to the ids of the customers it is on, in the order met:
 * a field of the customers' table, or a field of a table joined to it, as far as the role sees.
 */
function addressIndex(e: EngineCore, m: MessageTableState): Map<string, number[]> {
  const c = e.table(m.customers);
  const customers = e.visibleRows(c);
  const index = new Map<string, number[]>();
  const note = (value: Value | undefined, id: number) => {
    for (const a of mailboxes(valueText(value ?? NULL))) {
      const address = a.address.trim().toLowerCase();
      const ids = index.get(address) ?? [];
      if (!ids.includes(id)) index.set(address, [...ids, id]);
    }
  };
  for (const source of m.addresses) {
    if (source.source === 'field') {
      checkAddressShown(e, c.def.ident, source.field);
      if (!c.def.fields.some((f) => f.ident === source.field)) continue;
      for (const row of customers) note(row.values[source.field], row.id);
      continue;
    }
    const r = liveRelationship(e, source.relationship);
    const sides = r && sidesFrom(r, c.def.ident);
    if (!sides) continue;
    const [near, far] = sides;
    checkReadRight(e, far.table);
    checkAddressShown(e, far.table, source.field);
    // Keys meet as the database compares them: texts exactly, numbers by value, nothing meets an empty key.
    const keys = (row: StoredRow, fields: string[]) => fields.map((f) => keyValue(row, f));
    const meet = (a: Value[], b: Value[]) => a.every((v, i) => v.type !== 'null' && b[i]?.type !== 'null' && uniqueKey(v) === uniqueKey(b[i] ?? NULL));
    for (const farRow of e.visibleRows(e.table(far.table))) {
      const farKeys = keys(farRow, far.fields);
      for (const row of customers) if (meet(keys(row, near.fields), farKeys)) note(farRow.values[source.field], row.id);
    }
  }
  return index;
}

/** The customers a message goes on: those holding its addresses, by the order of its addresses. */
function customersFor(index: Map<string, number[]>, mail: MailContent): number[] {
  return [...new Set(mail.addresses.flatMap((a) => index.get(a) ?? []))];
}

/** What makes two filings of one message the same, as the host compares them. */
interface Identity {
  sent: string;
  from: string;
  subject: string;
  messageId: string | null;
}

function identityOf(messageId: string, sent: string, from: string, subject: string): Identity {
  const id = messageId.trim().replace(/^<+/, '').replace(/>+$/, '').trim();
  return { sent: sent.trim(), from: from.trim().toLowerCase(), subject: subject.trim(), messageId: id === '' ? null : id.toLowerCase() };
}

/** What is filed already, by the key text of the record it is on: by its message id where it has one, else by when, whom and what. */
class FiledIndex {
  readonly #withoutId = new Set<string>();
  readonly #withId = new Set<string>();
  readonly #byId = new Map<string, { sent: string; subject: string }[]>();

  #plain(key: string, m: Identity): string {
    return JSON.stringify([key, m.sent, m.from, m.subject]);
  }

  has(key: string, m: Identity): boolean {
    const plain = this.#plain(key, m);
    if (this.#withoutId.has(plain)) return true;
    if (m.messageId === null) return this.#withId.has(plain);
    return (this.#byId.get(JSON.stringify([key, m.messageId])) ?? []).some((x) => x.sent === m.sent || x.subject === m.subject);
  }

  /** Notes the message unless it is there already; answers whether it was new. */
  note(key: string, m: Identity): boolean {
    if (this.has(key, m)) return false;
    const plain = this.#plain(key, m);
    if (m.messageId === null) {
      this.#withoutId.add(plain);
      return true;
    }
    this.#withId.add(plain);
    const byId = JSON.stringify([key, m.messageId]);
    this.#byId.set(byId, [...(this.#byId.get(byId) ?? []), { sent: m.sent, subject: m.subject }]);
    return true;
  }
}

function filedIndex(t: TableState, m: MessageTableState, join: JoinedFields): FiledIndex {
  const index = new FiledIndex();
  const text = (row: StoredRow, field: string) => valueText(row.values[field] ?? NULL);
  for (const row of t.rows) {
    const keys = join.messages.map((k) => keyValue(row, k));
    index.note(keyText(keys), identityOf(text(row, m.fields.message_id), text(row, m.fields.sent), text(row, m.fields.from), text(row, m.fields.subject)));
  }
  return index;
}

/** A refusal without the place of the edit it names: the edits were the filing's own, not the person's. */
function withoutPlace(error: CommandError): CommandError {
  if (error.error === 'invalid') return invalid(error.data.message, error.data.said);
  if (error.error === 'conflict') return conflict(error.data.what, error.data.said);
  return error;
}

function partValues(m: MessageTableState, mail: MailContent): Record<string, Value> {
  const text = (s: string): Value => (s === '' ? NULL : { type: 'text', value: s });
  return {
    [m.fields.sent]: mail.sent ? { type: 'timestamp', value: mail.sent } : NULL,
    [m.fields.from]: text(mail.from),
    [m.fields.to]: text(mail.to.join(', ')),
    [m.fields.cc]: text(mail.cc.join(', ')),
    [m.fields.subject]: text(mail.subject),
    [m.fields.text]: text(mail.text),
    [m.fields.attachments]: text(mail.attachments.join('\n')),
    [m.fields.message_id]: text(mail.messageId),
  };
}

export function fileMessages(
  e: EngineCore,
  table: string,
  m: MessageTableState,
  files: { name: string; bytes: string }[],
  record: number | null,
  file: boolean,
) {
  const t = e.table(table);
  const join = checkMessageTable(e, table, m);
  checkReadRight(e, m.customers);
  const records = matchedRecords(e, m, join);
  if (record !== null) {
    const chosen = records.get(record) ?? refuse(invalid('This record is not there any more, or your role does not show it.', said('messages.noRecord')));
    if (keysEmpty(chosen.keys)) {
      const c = e.table(m.customers);
      const field = join.customers.map((k) => c.def.fields.find((f) => f.ident === k)?.display_name ?? k).join(', ');
      refuse(
        invalid(
          `${chosen.label} has nothing in ${field}, so a message can't be joined to it. Fill in ${field} first.`,
          said('messages.noKey', { record: chosen.label, field }),
        ),
      );
    }
  }
  const addresses = record === null ? addressIndex(e, m) : new Map<string, number[]>();
  const index = filedIndex(t, m, join);
  const out: MessageRead[] = [];
  let stored = false;
  for (const f of files) {
    let mail: MailContent;
    try {
      if (f.bytes.length > Math.ceil(LARGEST_MAIL_FILE / 3) * 4 + 4) tooLarge(f.name, Math.floor((f.bytes.length * 3) / 4));
      mail = readMailFile(f.name, decode(f.bytes));
    } catch (failure) {
      if (!(failure instanceof Refusal)) throw failure;
      out.push({ name: f.name, refused: failure.error, subject: '', from: '', goes_on: [], already_on: [] });
      continue;
    }
    const identity = identityOf(mail.messageId, mail.sent ?? '', mail.from, mail.subject);
    const entry: MessageRead = { name: f.name, subject: mail.subject, from: mail.from, sent: mail.sent, goes_on: [], already_on: [] };
    const noKey: Filed[] = [];
    const rows: Record<string, Value>[] = [];
    for (const id of record !== null ? [record] : customersFor(addresses, mail)) {
      const found = records.get(id);
      if (!found) continue;
      const filed = { id, label: found.label };
      if (keysEmpty(found.keys)) noKey.push(filed);
      else if (!index.note(keyText(found.keys), identity)) entry.already_on.push(filed);
      else {
        entry.goes_on.push(filed);
        const values = partValues(m, mail);
        join.messages.forEach((k, i) => (values[k] = found.keys[i] ?? NULL));
        rows.push(values);
      }
    }
    if (noKey.length > 0) entry.no_key = noKey;
    if (file && rows.length > 0) {
      // A file whose records the table refuses is told so, and the others are filed all the same.
      try {
        const done = recordHandlers.commit_edit(e, { table: t.def.ident, edits: rows.map((values) => ({ edit: 'insert' as const, values })) });
        stored = true;
        if (m.keepsOriginals && done.response === 'committed')
          for (const id of done.data.inserted) m.originals.set(Number(id), { name: f.name, bytes: f.bytes });
      } catch (failure) {
        if (!(failure instanceof Refusal)) throw failure;
        entry.refused = withoutPlace(failure.error);
        entry.goes_on = [];
      }
    }
    out.push(entry);
  }
  if (stored) refreshPartNames(e);
  return answer('messages_read', out);
}
