// Setting up a message table beside a customers' table, as the host does: a new table with its
// join, an existing table adopted on the join it has, or the set-up there mended and changed.
import type { AddressSource, FieldType, FieldTypeInput, MessageSetup, Value } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { NULL } from '../value/cellValues';
import { asciiLower } from '../designs/designNames';
import { checkMessageJoin, joinedFields, keepSetup, PARTS } from '../schema/messageJoin';
import { liveRelationship, sidesFrom } from '../schema/relationshipListing';
import { liveSetups } from '../schema/messageJoin';
import { alignMessageGrants, copyCustomerGrants } from '../schema/messageGrants';
import { chosenForm, placeInApps, putMessagesOnForm } from './messagePlaces';
import { conflict, invalid, noSuchField, notFound, refuse, said } from '../value/refusals';
import { relationshipNamed } from '../schema/relationshipListing';
import { clearRelationshipUses } from '../schemaChange/relationshipUses';
import type { MessagePart, MessageTableState, TableState } from '../ground/state';
import { addField, newTable, tidyType } from '../schemaChange/tableSchema';

/** The kind of field each part is made as: the addresses a message went to are text, as the host makes them. */
const partType = (part: MessagePart): FieldTypeInput =>
  part === 'sent' ? { kind: 'timestamp' } : part === 'text' || part === 'attachments' ? { kind: 'memo' } : { kind: 'text' };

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
    const far = sidesFrom(r, customers.def.ident)?.[1].table;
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

/** A key's value as the refusal shows it: numbers as numbers, texts trimmed. */
function keyValueText(v: Value): string {
  if (v.type === 'null') return '';
  if (v.type === 'boolean') return v.value ? '1' : '0';
  return v.type === 'integer' || v.type === 'number' ? String(v.value) : v.value.trim();
}

// The database's trim: spaces only.
const blank = (v: Value) => v.type === 'null' || (v.type !== 'boolean' && String(v.value).replace(/^ +| +$/g, '') === '');

/** No two customer records share a key that is not blank, or the host's refusal naming the most shared; the record number passes at once. */
function checkKeyUnique(customers: TableState, keys: readonly string[]): void {
  if (keys.length === 0 || keys.includes('_id')) return;
  const groups = new Map<string, { count: number; values: Value[] }>();
  for (const row of customers.rows) {
    const values = keys.map((k) => row.values[k] ?? NULL);
    if (values.some(blank)) continue;
    const key = JSON.stringify(
      values.map((v) => (v.type === 'integer' || v.type === 'number' ? ['n', Number(v.value)] : [v.type === 'text' ? 't' : v.type, String(v.value)])),
    );
    const group = groups.get(key) ?? { count: 0, values };
    group.count += 1;
    groups.set(key, group);
  }
  const most = [...groups.values()].reduce<{ count: number; values: Value[] } | null>((m, g) => (g.count > 1 && (!m || g.count > m.count) ? g : m), null);
  if (!most) return;
  const names = keys.map((k) => customers.def.fields.find((f) => f.ident === k)?.display_name ?? k).join(', ');
  const count = String(most.count);
  const value = most.values.map(keyValueText).join(' ');
  refuse(
    invalid(
      `${names} can't join messages to their records: ${count} records share \u201c${value}\u201d. Choose a field no two records share, or the record number.`,
      said('messages.keyRepeats', { field: names, count, value }),
    ),
  );
}

const setupOf = (e: EngineCore, table: string) => liveSetups(e).find(([t]) => t === table)?.[1];

/** A set-up as sent, on those fields and that join, keeping no originals yet. */
const freshSetup = (s: MessageSetup, customers: TableState, relationship: string, fields: MessageTableState['fields']): MessageTableState => ({
  customers: customers.def.ident,
  relationship,
  fields,
  names: {},
  joined: null,
  addresses: s.addresses,
  label: s.label ?? null,
  keepsOriginals: s.keeps_originals,
  originals: new Map(),
});

/** Keeps a new set-up, its table taking the grants of the customers' table. */
function keepNewSetup(e: EngineCore, table: string, m: MessageTableState): void {
  e.state.messageTables.set(table, m);
  keepSetup(e, table, m);
  copyCustomerGrants(e, m.customers, table);
  alignMessageGrants(e);
}

function newSetup(e: EngineCore, s: MessageSetup, customers: TableState): void {
  let keyType: FieldTypeInput = { kind: 'integer' };
  if (s.key !== '_id') {
    const key = customers.def.fields.find((f) => f.ident === s.key);
    if (!key) refuse(notFound(`field '${s.key}'`, said('schema.noSuchField', { field: s.key, table: customers.def.display_name })));
    keyType = key.field_type;
  }
  checkKeyUnique(customers, [s.key]);
  const joinName = s.join_name.trim();
  if (joinName === '') refuse(invalid('A join needs a name.', said('messages.joinNeedsName')));
  if (liveRelationship(e, joinName)) refuse(joinTaken(joinName));
  // Looked up before the table is made, since nothing here is taken back once made.
  const form = chosenForm(customers, s.form);
  const n = s.names;
  const t = newTable(e, s.name, [
    { display_name: n.key, field_type: keyType },
    ...PARTS.map((part) => ({ display_name: n[part], field_type: partType(part) })),
  ]);
  const [key = '', sent = '', from = '', to = '', cc = '', subject = '', text = '', attachments = '', message_id = ''] = t.def.fields.map((f) => f.ident);
  e.state.relationships.set(joinName, { name: joinName, from: { table: customers.def.ident, fields: [s.key] }, to: { table: t.def.ident, fields: [key] } });
  const m = freshSetup(s, customers, joinName, { sent, from, to, cc, subject, text, attachments, message_id });
  keepNewSetup(e, t.def.ident, m);
  placeInApps(e, t.def.ident, m);
  if (form) putMessagesOnForm(form, m);
}

/** A table of messages there already becomes the set-up, on the join it has to the customers' table. */
function adoptTable(e: EngineCore, s: MessageSetup, customers: TableState, adopt: NonNullable<MessageSetup['adopt']>): void {
  const t = e.table(adopt.table);
  const name = t.def.display_name;
  if (adopt.table === customers.def.ident || setupOf(e, adopt.table)) {
    refuse(invalid(`\u201c${name}\u201d keeps e-mail messages already.`, said('messages.adoptedAlready', { table: name })));
  }
  const parts = PARTS.map((part, i) => {
    const ident = adopt.fields[part];
    const field =
      t.def.fields.find((f) => f.ident === ident) ??
      refuse(notFound(`no field '${ident}' in '${name}'`, said('schema.noSuchField', { field: ident, table: name })));
    const kind = field.field_type.kind;
    const fits = i === 0 ? kind === 'timestamp' : kind === 'text' || kind === 'memo';
    if (!fits) refuse(wrongKind(name, field.display_name));
    return field;
  });
  const m = freshSetup(s, customers, s.join_name.trim(), { ...adopt.fields });
  const joined = checkMessageJoin(e, t.def.ident, m);
  parts.forEach((field, i) => {
    if (parts.slice(0, i).includes(field) || joined.messages.includes(field.ident)) {
      refuse(
        invalid(
          `\u201c${name}\u201d can't keep e-mail messages so: \u201c${field.display_name}\u201d would hold two things at once.`,
          said('messages.adoptSameField', { field: field.display_name, table: name }),
        ),
      );
    }
  });
  checkKeyUnique(customers, joined.customers);
  const form = chosenForm(customers, s.form);
  keepNewSetup(e, t.def.ident, m);
  if (form) putMessagesOnForm(form, m);
}

/**
 * Setting up messages again for a customers' table changes the set-up it has, as the host keeps one
 * a table: parts whose fields are gone get them back by the names they had, a join that no longer
 * holds is made again on the fields it paired, taking away what used a join of that name, and the
 * addresses, label and keeping of originals are taken as sent.
 */
function changeSetup(e: EngineCore, table: string, m: MessageTableState, s: MessageSetup): void {
  const t = e.table(table);
  const has = (ident: string) => t.def.fields.some((f) => f.ident === ident);
  for (const part of PARTS) if (!has(m.fields[part])) m.fields[part] = ensureMessageField(e, t, m.names[part] ?? s.names[part], partType(part));
  const joined = joinedFields(e, table, m);
  if (joined === 'gone' || joined === 'moved') {
    const stored = m.joined;
    const customerSide = stored ? stored.customers : [s.key];
    const customers = e.table(m.customers);
    const messageSide =
      stored && stored.messages.every(has)
        ? stored.messages
        : customerSide.map((key, i) => {
            const type: FieldTypeInput =
              key === '_id' ? { kind: 'integer' } : (customers.def.fields.find((f) => f.ident === key)?.field_type ?? { kind: 'text' });
            return ensureMessageField(e, t, i === 0 ? s.names.key : `${s.names.key} ${i + 1}`, type);
          });
    const joinName = s.join_name.trim() || m.relationship;
    const existing = liveRelationship(e, joinName);
    if (existing) {
      if (sidesFrom(existing, m.customers)?.[1].table !== table) refuse(joinTaken(joinName));
      clearRelationshipUses(e, joinName, true);
    }
    e.state.relationships.set(joinName, { name: joinName, from: { table: m.customers, fields: [...customerSide] }, to: { table, fields: [...messageSide] } });
    m.relationship = joinName;
  }
  m.addresses = s.addresses;
  m.label = s.label ?? null;
  if (m.keepsOriginals && !s.keeps_originals) m.originals.clear();
  m.keepsOriginals = s.keeps_originals;
  keepSetup(e, table, m);
}

export function setUpMessages(e: EngineCore, s: MessageSetup): void {
  const customers = e.table(s.customers);
  if (setupOf(e, customers.def.ident)) {
    const name = customers.def.display_name;
    refuse(invalid(`\u201c${name}\u201d is a table of e-mail messages. It can't keep messages of its own.`, said('messages.ofMessages', { table: name })));
  }
  checkAddressSources(e, customers, s.addresses, s.label ?? null);
  const kept = liveSetups(e).find(([, m]) => m.customers === customers.def.ident);
  if (kept) changeSetup(e, kept[0], kept[1], s);
  else if (s.adopt) adoptTable(e, s, customers, s.adopt);
  else newSetup(e, s, customers);
}
