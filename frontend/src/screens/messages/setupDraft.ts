// What the set-up dialog sends: the nine field names in the person's language, the places where a
// customer's addresses can be, and the set-up record built from the dialog's choices.
import type { AddressSource, Adoptable, MessageFieldNames, MessageSetup, MessageTable } from '../../engine/generated/commands';
import type { FieldDef, Relationship, TableDef } from '../../engine/protocol';
import type { Translate } from '../../i18n';

export const messageParts = ['sent', 'from', 'to', 'cc', 'subject', 'text', 'attachments', 'message_id'] as const;
export type MessagePart = (typeof messageParts)[number];

const nameKeys: Record<MessagePart, string> = {
  sent: 'messages.names.sent',
  from: 'messages.names.from',
  to: 'messages.names.to',
  cc: 'messages.names.cc',
  subject: 'messages.names.subject',
  text: 'messages.names.text',
  attachments: 'messages.names.attachments',
  message_id: 'messages.names.messageId',
};

export const messageNameKeys = [...Object.values(nameKeys), 'messages.names.recordNo'];

/** A table named all in capitals (with at least one letter A to Z) gets its field names in capitals too. */
export function namedInCapitals(tableName: string): boolean {
  return tableName !== '' && tableName === tableName.toUpperCase() && /[A-Z]/.test(tableName);
}

/**
 * The names of a set-up's fields: the key's name (the record-number text for "_id", else the key
 * field's own name), and for each part the name its field has now, else its catalogue text.
 */
export function fieldNames(
  t: Translate,
  tableName: string,
  key: { recordNumber: true } | { fieldName: string },
  current: Partial<Record<MessagePart, string>> = {},
): MessageFieldNames {
  const shout = namedInCapitals(tableName);
  const said = (text: string) => (shout ? text.toUpperCase() : text);
  const names = { key: 'recordNumber' in key ? said(t('messages.names.recordNo', { table: tableName })) : key.fieldName } as MessageFieldNames;
  for (const part of messageParts) names[part] = current[part] ?? said(t(nameKeys[part]));
  return names;
}

/** One place the dialog offers for addresses, with the words it shows for it. */
export interface AddressOffer {
  source: AddressSource;
  field: string;
  /** The joined table's name, for a field reached through a join. */
  through: string | null;
}

const holdsText = (f: FieldDef) => (f.field_type.kind === 'text' || f.field_type.kind === 'memo') && !f.summarises;

export function sameSource(a: AddressSource, b: AddressSource): boolean {
  return a.source === b.source && a.field === b.field && (a.source === 'field' || (b.source === 'related' && a.relationship === b.relationship));
}

/** The joins from the customers table to tables that may offer addresses: not message tables, not adoptable ones. */
export function addressJoins(relationships: readonly Relationship[], customers: string, kept: ReadonlySet<string>): { relationship: string; table: string }[] {
  const out: { relationship: string; table: string }[] = [];
  for (const r of relationships) {
    const other = r.from.table === customers ? r.to.table : r.to.table === customers ? r.from.table : null;
    if (other === null || other === customers || kept.has(other)) continue;
    out.push({ relationship: r.name, table: other });
  }
  return out;
}

/** The customers table's own text and memo fields in its order, then each joined table's, join by join. */
export function addressOffers(customers: TableDef, joined: { relationship: string; table: TableDef }[]): AddressOffer[] {
  const own = customers.fields.filter(holdsText).map((f) => ({ source: { source: 'field', field: f.ident } as AddressSource, field: f.display_name, through: null }));
  const related = joined.flatMap(({ relationship, table }) =>
    table.fields
      .filter(holdsText)
      .map((f) => ({ source: { source: 'related', relationship, field: f.ident } as AddressSource, field: f.display_name, through: table.display_name })),
  );
  return [...own, ...related];
}

/** What the person chose in the set-up dialog. */
export interface SetupDraft {
  customers: string;
  /** A field's ident, or "_id" for the record number. */
  key: string;
  name: string;
  joinName: string;
  addresses: AddressSource[];
  label: string | null;
  keepsOriginals: boolean;
  form: string | null;
  /** The existing table chosen to keep the messages, or null for a new one. */
  adopt: Adoptable | null;
}

/** The chosen places in the order of the offer, each once. */
export function chosenInOfferOrder(offers: readonly AddressOffer[], chosen: readonly AddressSource[]): AddressSource[] {
  return offers.filter((o) => chosen.some((c) => sameSource(c, o.source))).map((o) => o.source);
}

export function setupOf(draft: SetupDraft, names: MessageFieldNames, offers: readonly AddressOffer[]): MessageSetup {
  const setup: MessageSetup = {
    customers: draft.customers,
    key: draft.key,
    name: draft.name,
    join_name: draft.adopt ? draft.adopt.relationship : draft.joinName,
    names,
    addresses: chosenInOfferOrder(offers, draft.addresses),
    label: draft.label,
    keeps_originals: draft.keepsOriginals,
    form: draft.form && draft.form.trim() !== '' ? draft.form : null,
  };
  if (draft.adopt) setup.adopt = { table: draft.adopt.table, fields: draft.adopt.fields };
  return setup;
}

/** The key an adopted table's join gives: its one field on the customers' side, else the record number. */
export function keyOfJoin(relationships: readonly Relationship[], name: string, customers: string): string {
  const r = relationships.find((x) => x.name === name);
  const side = r ? (r.from.table === customers ? r.from : r.to.table === customers ? r.to : null) : null;
  return side && side.fields.length === 1 ? side.fields[0]! : '_id';
}

/** The lines that tell what a set-up has lost: its join, or each part's field by its last name. */
export function missingLines(t: Translate, table: MessageTable, tableName: string): string[] {
  return (table.missing ?? []).map((entry) =>
    entry === table.relationship ? t('messages.setup.missingJoin', { join: entry }) : t('messages.setup.missingField', { field: entry, table: tableName }),
  );
}

/** The names of a folder's files in the parts the back end takes them in. */
export function namesInParts(names: readonly string[], size = 100): string[][] {
  const parts: string[][] = [];
  for (let at = 0; at < names.length; at += size) parts.push(names.slice(at, at + size));
  return parts;
}

/**
 * The room kept originals take: whole megabytes rounded up (at least 1) below 1,024 MB, else gigabytes
 * with one decimal; `say` words the number ("mb" or "gb").
 */
export function storageSizeText(bytes: number, locale: string, say: (unit: 'mb' | 'gb', n: string) => string): string {
  const mb = bytes / 1_048_576;
  if (mb < 1024) return say('mb', new Intl.NumberFormat(locale, { maximumFractionDigits: 0 }).format(Math.max(1, Math.ceil(mb))));
  return say('gb', new Intl.NumberFormat(locale, { minimumFractionDigits: 1, maximumFractionDigits: 1 }).format(mb / 1024));
}
