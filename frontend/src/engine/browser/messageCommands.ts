// The in-browser engine's message tables: setting one up beside a customers' table, reading and
// filing .eml and .msg files against the customers whose address they carry, and the kept originals.
import type { AddressSource, CommandError, FieldType, FieldTypeInput, Filed, MessageRead, MessageSetup, MessageTable, Value } from '../generated/commands';
import { answer, type EngineCore } from './engineCore';
import type { Handlers } from './handlerTypes';
import { addField, newTable, tidyType } from './tableSchema';
import { recordHandlers } from './recordCommands';
import { LARGEST_MAIL_FILE, readMailFile, tooLarge, type MailContent } from './mailRead';
import { mailboxes } from './mailHeaders';
import { NULL, valueText } from './cellValues';
import { conflict, invalid, noSuchField, notFound, Refusal, refuse, said } from './refusals';
import { relationshipNamed } from './reportColumns';
import { asciiLower } from './designNames';
import type { MessageTableState, TableState } from './state';

function tableOf(e: EngineCore, table: string): { t: TableState; m: MessageTableState } {
  const t = e.table(table);
  const m = e.state.messageTables.get(t.def.ident);
  if (!m) refuse(invalid(`\u201c${t.def.display_name}\u201d does not keep e-mail messages.`, said('messages.notMessages', { table: t.def.display_name })));
  return { t, m };
}

/** The number of bytes a base64 text holds, less the padding at its end. */
const base64Size = (text: string): number => Math.floor((text.length * 3) / 4) - (text.endsWith('==') ? 2 : text.endsWith('=') ? 1 : 0);

function listed(e: EngineCore) {
  // A message table whose records the role may not read is not listed to the person. The host lists
  // them by when they were set up, then by table; here every set-up has the same fixed time.
  const byTable = [...e.state.messageTables.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  const tables: MessageTable[] = byTable.filter(([table]) => e.rights(table).read).map(([table, m]) => ({
    table,
    customers: m.customers,
    relationship: m.relationship,
    fields: { ...m.fields },
    addresses: m.addresses,
    ...(m.label !== null ? { label: m.label } : {}),
    keeps_originals: m.keepsOriginals,
    // As the host's, the originals kept are told only when there are some.
    ...(m.originals.size > 0 ? { kept_originals: { count: m.originals.size, bytes: [...m.originals.values()].reduce((s, o) => s + base64Size(o.bytes), 0) } } : {}),
  }));
  return answer('message_tables', { tables, may_set_up: !e.asUser });
}

function decode(bytes: string): Uint8Array {
  const bin = atob(bytes);
  return Uint8Array.from(bin, (c) => c.charCodeAt(0));
}

function labelOf(c: TableState, m: MessageTableState, row: TableState['rows'][number]): string {
  const label = m.label ?? c.def.fields[0]?.ident;
  return label ? valueText(row.values[label] ?? NULL) : String(row.id);
}

/** The customers a message goes on: those whose address fields hold one of its addresses, among
 * the several a field may list. */
function customersFor(e: EngineCore, m: MessageTableState, mail: MailContent): Filed[] {
  const c = e.state.tables.get(m.customers);
  if (!c) return [];
  const wanted = new Set(mail.addresses);
  const fields = m.addresses.flatMap((a) => (a.source === 'field' ? [a.field] : []));
  const holds = (text: string) => mailboxes(text).some((a) => wanted.has(a.address.trim().toLowerCase()));
  return c.rows.filter((r) => fields.some((f) => holds(valueText(r.values[f] ?? NULL)))).map((r) => ({ id: r.id, label: labelOf(c, m, r) }));
}

/** The record a person chose to file on, as a message goes on it. */
function chosenFor(e: EngineCore, m: MessageTableState, record: number): Filed[] {
  const c = e.state.tables.get(m.customers);
  const row = c?.rows.find((r) => r.id === record);
  return [{ id: record, label: c && row ? labelOf(c, m, row) : String(record) }];
}

function read(e: EngineCore, table: string, files: { name: string; bytes: string }[], record: number | null, file: boolean) {
  const { t, m } = tableOf(e, table);
  const out: MessageRead[] = [];
  for (const f of files) {
    try {
      if (f.bytes.length > Math.ceil(LARGEST_MAIL_FILE / 3) * 4 + 4) tooLarge(f.name, Math.floor((f.bytes.length * 3) / 4));
      const mail = readMailFile(f.name, decode(f.bytes));
      const targets = record !== null ? chosenFor(e, m, record) : customersFor(e, m, mail);
      const key = m.fields.message_id;
      const already = t.rows.filter((r) => mail.messageId !== '' && valueText(r.values[key] ?? NULL) === mail.messageId);
      const alreadyOn = targets.filter((x) => already.some((r) => Number(valueText(r.values[keyField(t)] ?? NULL)) === x.id));
      const goesOn = targets.filter((x) => !alreadyOn.includes(x));
      if (file && goesOn.length > 0) {
        const text = (s: string): Value => (s === '' ? NULL : { type: 'text', value: s });
        const values = (id: number): Record<string, Value> => ({
          [keyField(t)]: { type: 'integer', value: id },
          [m.fields.sent]: mail.sent ? { type: 'timestamp', value: mail.sent } : NULL,
          [m.fields.from]: text(mail.from),
          [m.fields.to]: text(mail.to.join(', ')),
          [m.fields.cc]: text(mail.cc.join(', ')),
          [m.fields.subject]: text(mail.subject),
          [m.fields.text]: text(mail.text),
          [m.fields.attachments]: text(mail.attachments.join('\n')),
          [m.fields.message_id]: text(mail.messageId),
        });
        const done = recordHandlers.commit_edit(e, { table: t.def.ident, edits: goesOn.map((x) => ({ edit: 'insert' as const, values: values(Number(x.id)) })) });
        if (m.keepsOriginals && done.response === 'committed') for (const id of done.data.inserted) m.originals.set(Number(id), { name: f.name, bytes: f.bytes });
      }
      out.push({ name: f.name, subject: mail.subject, from: mail.from, sent: mail.sent, goes_on: goesOn, already_on: alreadyOn });
    } catch (failure) {
      if (!(failure instanceof Refusal)) throw failure;
      out.push({ name: f.name, refused: failure.error as CommandError, subject: '', from: '', goes_on: [], already_on: [] });
    }
  }
  return answer('messages_read', out);
}

/** The field of a message table that holds the customer's id. */
function keyField(t: TableState): string {
  return t.def.fields[0]?.ident ?? '_id';
}

type Part = keyof MessageTableState['fields'];
const PARTS: Part[] = ['sent', 'from', 'to', 'cc', 'subject', 'text', 'attachments', 'message_id'];

/** The kind of field each part is made as: the addresses a message went to are text, as the host makes them. */
const partType = (part: Part): FieldTypeInput => (part === 'sent' ? { kind: 'timestamp' } : part === 'text' || part === 'attachments' ? { kind: 'memo' } : { kind: 'text' });

/** Whether a field of one kind can hold a part made as another: text and memo stand in for each other. */
function kindFits(have: FieldType, want: FieldTypeInput): boolean {
  const texty = (k: string) => k === 'text' || k === 'memo';
  if (texty(have.kind) && texty(want.kind)) return true;
  if (have.kind !== want.kind) return false;
  return have.kind !== 'decimal' || JSON.stringify(have) === JSON.stringify(tidyType(want));
}

const wrongKind = (table: string, field: string) =>
  invalid(
    `\u201c${table}\u201d can't keep e-mail messages: \u201c${field}\u201d is not the right kind of field. Set up e-mail messages again from Schema.`,
    said('messages.wrongKind', { field, table }),
  );

const joinTaken = (join: string) => conflict(`There is already a join called \u201c${join}\u201d. Choose another name.`, said('messages.joinTaken', { join }));

/** The field of that name (ignoring ASCII case) when it can hold the part, else one made for it. */
function ensureMessageField(e: EngineCore, t: TableState, name: string, type: FieldTypeInput): string {
  const trimmed = name.trim();
  const found = t.def.fields.find((f) => asciiLower(f.display_name.trim()) === asciiLower(trimmed));
  if (found) {
    if (kindFits(found.field_type, type)) return found.ident;
    refuse(wrongKind(t.def.display_name, found.display_name));
  }
  return addField(e, t, { display_name: trimmed, field_type: type }).ident;
}

/** The places a set-up reads addresses from, and its label, are fields there, as the host checks them. */
function checkAddressSources(e: EngineCore, customers: TableState, sources: AddressSource[], label: string | null): void {
  if (sources.length === 0) refuse(invalid('Choose at least one place where the e-mail addresses are.', said('messages.noAddresses')));
  const has = (t: TableState, ident: string) => t.def.fields.some((f) => f.ident === ident);
  for (const source of sources) {
    if (source.source === 'field') {
      if (!has(customers, source.field)) refuse(noSuchField(source.field, customers.def.display_name));
      continue;
    }
    const r = relationshipNamed(e, source.relationship);
    const far = r.from.table === customers.def.ident ? r.to.table : r.to.table === customers.def.ident ? r.from.table : undefined;
    if (far === undefined) {
      const table = customers.def.display_name;
      refuse(
        invalid(
          `The join \u201c${source.relationship}\u201d does not reach \u201c${table}\u201d. Set up e-mail messages again from Schema.`,
          said('messages.joinElsewhere', { join: source.relationship, table }),
        ),
      );
    }
    const farTable = e.table(far);
    if (!has(farTable, source.field)) refuse(noSuchField(source.field, farTable.def.display_name));
  }
  if (label != null && !has(customers, label)) refuse(noSuchField(label, customers.def.display_name));
}

/**
 * Setting up messages again for a customers' table changes the set-up it has, as the host keeps one
 * a table: parts whose fields are gone get them back, a join that no longer holds is made again, and
 * the addresses, label and keeping of originals are taken as sent.
 */
function changeSetup(e: EngineCore, table: string, m: MessageTableState, s: MessageSetup): void {
  const t = e.table(table);
  const has = (ident: string) => t.def.fields.some((f) => f.ident === ident);
  for (const part of PARTS) if (!has(m.fields[part])) m.fields[part] = ensureMessageField(e, t, s.names[part], partType(part));
  const r = e.state.relationships.get(m.relationship);
  const holds = r !== undefined && r.from.table === m.customers && r.to.table === table && r.to.fields.every(has);
  if (!holds) {
    const customerSide = r?.from.table === m.customers ? r.from.fields : [s.key];
    const customers = e.table(m.customers);
    const messageSide = r?.to.table === table && r.to.fields.every(has)
      ? r.to.fields
      : customerSide.map((key, i) => {
        const type: FieldTypeInput = key === '_id' ? { kind: 'integer' } : (customers.def.fields.find((f) => f.ident === key)?.field_type ?? { kind: 'text' });
        return ensureMessageField(e, t, i === 0 ? s.names.key : `${s.names.key} ${i + 1}`, type);
      });
    const joinName = s.join_name.trim() || m.relationship;
    const existing = e.state.relationships.get(joinName);
    if (existing) {
      const far = existing.from.table === m.customers ? existing.to.table : existing.to.table === m.customers ? existing.from.table : undefined;
      if (far !== table) refuse(joinTaken(joinName));
      e.state.relationships.delete(joinName);
    }
    e.state.relationships.set(joinName, { name: joinName, from: { table: m.customers, fields: [...customerSide] }, to: { table, fields: [...messageSide] } });
    m.relationship = joinName;
  }
  m.addresses = s.addresses;
  m.label = s.label ?? null;
  if (m.keepsOriginals && !s.keeps_originals) m.originals.clear();
  m.keepsOriginals = s.keeps_originals;
}

export const messageHandlers = {
  list_message_tables: (e) => listed(e),
  set_up_messages: (e, a) => {
    const s = a.setup;
    const customers = e.table(s.customers);
    if (e.state.messageTables.has(customers.def.ident)) {
      const name = customers.def.display_name;
      refuse(invalid(`\u201c${name}\u201d is a table of e-mail messages. It can't keep messages of its own.`, said('messages.ofMessages', { table: name })));
    }
    checkAddressSources(e, customers, s.addresses, s.label ?? null);
    const kept = [...e.state.messageTables.entries()].find(([, m]) => m.customers === customers.def.ident);
    if (kept) {
      changeSetup(e, kept[0], kept[1], s);
      return listed(e);
    }
    let keyType: FieldTypeInput = { kind: 'integer' };
    if (s.key !== '_id') {
      const key = customers.def.fields.find((f) => f.ident === s.key);
      if (!key) refuse(notFound(`field '${s.key}'`, said('schema.noSuchField', { field: s.key, table: customers.def.display_name })));
      keyType = key.field_type;
    }
    const joinName = s.join_name.trim();
    if (joinName === '') refuse(invalid('A join needs a name.', said('messages.joinNeedsName')));
    if (e.state.relationships.has(joinName)) refuse(joinTaken(joinName));
    const n = s.names;
    const t = newTable(e, s.name, [{ display_name: n.key, field_type: keyType }, ...PARTS.map((part) => ({ display_name: n[part], field_type: partType(part) }))]);
    const [key = '', sent = '', from = '', to = '', cc = '', subject = '', text = '', attachments = '', message_id = ''] = t.def.fields.map((f) => f.ident);
    e.state.relationships.set(joinName, { name: joinName, from: { table: customers.def.ident, fields: [s.key] }, to: { table: t.def.ident, fields: [key] } });
    e.state.messageTables.set(t.def.ident, {
      customers: customers.def.ident,
      relationship: joinName,
      fields: { sent, from, to, cc, subject, text, attachments, message_id },
      addresses: s.addresses,
      label: s.label ?? null,
      keepsOriginals: s.keeps_originals,
      originals: new Map(),
    });
    return listed(e);
  },
  read_messages: (e, a) => read(e, a.table, a.files, a.record == null ? null : Number(a.record), false),
  add_messages: (e, a) => read(e, a.table, a.files, a.record == null ? null : Number(a.record), true),
  read_original: (e, a) => {
    const { t, m } = tableOf(e, a.table);
    // The original shows every part of the message, so a role that hides any part cannot open it,
    // nor one whose records leave this message out.
    const hidden = e.hiddenFields(t.def.ident);
    if (Object.values(m.fields).some((f) => hidden.has(f))) {
      refuse(invalid("Your role does not show every part of this message, so its original can't be opened.", said('messages.originalHidden')));
    }
    if (!e.visibleRows(t).some((r) => r.id === Number(a.id))) {
      refuse(invalid('This message is not there any more, or your role does not show it.', said('messages.noMessage')));
    }
    const kept = m.keepsOriginals ? m.originals.get(Number(a.id)) : undefined;
    if (!kept) refuse(invalid('The original of this message is not kept.', said('messages.noOriginal')));
    return answer('original', { name: kept.name, bytes: kept.bytes });
  },
} satisfies Partial<Handlers>;
