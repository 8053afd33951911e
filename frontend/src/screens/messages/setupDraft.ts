// What the set-up dialog proposes and sends: the nine field names in the person's language, the places where a
// customer's addresses can be, the proposed key, label and names, and what a set-up has lost.
import type { AddressSource, MessageFieldNames, MessageTable } from '../../wire/generated/commands';
import type { FieldDef, Relationship, TableDef } from '../../wire/protocol';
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

/** A text in capitals when the customers table's name is (the record-number name, the part names, the table's name). */
export function inCapitalsOf(tableName: string): (text: string) => string {
  const shout = namedInCapitals(tableName);
  return (text) => (shout ? text.toUpperCase() : text);
}

/** The name of the field that holds the key: the record-number text for "_id", else the key field's own name. */
export function keyLabelOf(t: Translate, customers: TableDef, key: string): string {
  if (key === '_id') return inCapitalsOf(customers.display_name)(t('messages.names.recordNo', { table: customers.display_name }));
  return customers.fields.find((f) => f.ident === key)?.display_name ?? key;
}

/** The names of a set-up's fields: the key's name, and for each part the name its field has now, else its catalogue text. */
export function fieldNames(t: Translate, tableName: string, keyLabel: string, current: Partial<Record<MessagePart, string>> = {}): MessageFieldNames {
  const said = inCapitalsOf(tableName);
  const names = { key: keyLabel } as MessageFieldNames;
  for (const part of messageParts) names[part] = current[part] ?? said(t(nameKeys[part]));
  return names;
}

// The tests on names that decide what the dialog proposes; each ignores case.

/** A field whose name says it holds e-mail addresses: E-mail, Email and Mail all pass. */
export const isEmailName = (name: string) => name.toLowerCase().includes('mail');

const labelWords = ['company', 'name', 'firm', 'nom', 'naam', 'nome'];
/** A field whose name says it names a record. */
export const isLabelName = (name: string) => labelWords.some((w) => name.toLowerCase().includes(w));

const numberEnds = [
  'no',
  'no.',
  'nr',
  'nr.',
  'num',
  'number',
  'nummer',
  'n°',
  'nº',
  'numero',
  'número',
  'numéro',
  'numer',
  'code',
  'id',
  'αρ',
  'αρ.',
  'αριθμός',
  '番号',
  'コード',
];
const numberStart = /^(no|nr|num|id)(?![\p{L}\p{N}])/u;
/** A field whose name says it numbers records: it ends in a word for number or code, or begins with one. */
export function isNumberName(name: string): boolean {
  const plain = name.trim().toLowerCase();
  return numberEnds.some((end) => plain.endsWith(end)) || numberStart.test(plain);
}

// A summary field has no column of its own, so it can neither hold addresses nor name records.
const isText = (f: FieldDef) => (f.field_type.kind === 'text' || f.field_type.kind === 'memo') && !f.summarises;
const isCalculated = (f: FieldDef) => f.calculated || f.summarises;

/** One place the dialog offers for addresses. */
export interface AddressCandidate {
  key: string;
  source: AddressSource;
  field: string;
  /** The joined table's name and the join, for a field reached through a join. */
  through: { table: string; join: string } | null;
  /** Its name says it holds e-mail addresses, so it is ticked for a new set-up. */
  suggested: boolean;
}

/** A table joined to the customers table, by the join's name. */
export interface JoinedTable {
  join: string;
  def: TableDef;
}

export function candidateKey(source: AddressSource): string {
  return source.source === 'field' ? `field:${source.field}` : `related:${source.relationship}:${source.field}`;
}

/** The customers table's own text and memo fields in its order, then each joined table's, join by join. */
export function addressCandidates(customers: TableDef, joined: readonly JoinedTable[]): AddressCandidate[] {
  const candidate = (source: AddressSource, f: FieldDef, through: AddressCandidate['through']): AddressCandidate => ({
    key: candidateKey(source),
    source,
    field: f.display_name,
    through,
    suggested: isEmailName(f.display_name),
  });
  return [
    ...customers.fields.filter(isText).map((f) => candidate({ source: 'field', field: f.ident }, f, null)),
    ...joined.flatMap(({ join, def }) =>
      def.fields.filter(isText).map((f) => candidate({ source: 'related', relationship: join, field: f.ident }, f, { table: def.display_name, join })),
    ),
  ];
}

/**
 * The tables joined to the customers table that may hold addresses, in the order of the joins: each join's
 * other table, unless it is the customers table itself or one of `leftOut` (message tables, adoptable tables).
 */
export function addressJoins(relationships: readonly Relationship[], customers: string, leftOut: ReadonlySet<string>): { join: string; table: string }[] {
  const out: { join: string; table: string }[] = [];
  for (const r of relationships) {
    const other = r.from.table === customers ? r.to.table : r.to.table === customers ? r.from.table : null;
    if (other === null || other === customers || leftOut.has(other)) continue;
    out.push({ join: r.name, table: other });
  }
  return out;
}

/** The key a join gives: its one field on the customers' side, or null when it has no single one (or is not there). */
export function joinKey(relationships: readonly Relationship[], name: string, customers: string): string | null {
  const r = relationships.find((x) => x.name === name);
  const side = r ? (r.from.table === customers ? r.from : r.to.table === customers ? r.to : null) : null;
  return side && side.fields.length === 1 ? side.fields[0]! : null;
}

/**
 * The key proposed for a new set-up: a unique field; else the key of the first join that reaches a table with an
 * e-mail field, when it is a plain field of the customers table; else a required field named like a number; else
 * the record number.
 */
export function proposedKey(customers: TableDef, relationships: readonly Relationship[], joined: readonly JoinedTable[]): string {
  const unique = customers.fields.find((f) => f.unique && !isCalculated(f));
  if (unique) return unique.ident;
  const mailing = joined.find((j) => j.def.fields.some((f) => isEmailName(f.display_name)));
  if (mailing) {
    const key = joinKey(relationships, mailing.join, customers.ident);
    const field = customers.fields.find((f) => f.ident === key);
    if (field && !isCalculated(field)) return field.ident;
  }
  return customers.fields.find((f) => f.required && !isCalculated(f) && isNumberName(f.display_name))?.ident ?? '_id';
}

/** The field a new set-up names records by: one named like a name, else the first text field that is neither key nor address, else none. */
export function proposedLabel(customers: TableDef, key: string): string {
  const texts = customers.fields.filter(isText);
  return (texts.find((f) => isLabelName(f.display_name)) ?? texts.find((f) => f.ident !== key && !isEmailName(f.display_name)))?.ident ?? '';
}

/** The fields a key may be: any field with a column of its own. */
export const keyChoices = (customers: TableDef) => customers.fields.filter((f) => !isCalculated(f));
/** The fields records may be named by in lists. */
export const labelChoices = (customers: TableDef) => customers.fields.filter(isText);

/** `base`, else `base 2`, `base 3` and so on: the first that `taken` refuses. */
export function uniqueName(base: string, taken: (name: string) => boolean): string {
  let name = base;
  for (let n = 2; taken(name); n++) name = `${base} ${n}`;
  return name;
}

/** The proposed name of a new message table: unlike any table's name, whatever the case and spaces around it. */
export function proposedTableName(t: Translate, customersName: string, tables: readonly { display_name: string }[]): string {
  const names = new Set(tables.map((x) => x.display_name.trim().toLowerCase()));
  return uniqueName(inCapitalsOf(customersName)(t('messages.names.table')), (name) => names.has(name.toLowerCase()));
}

/** The name of a new join: unlike any relationship's name. */
export function proposedJoinName(t: Translate, relationships: readonly Relationship[]): string {
  const names = new Set(relationships.map((r) => r.name));
  return uniqueName(t('messages.names.join'), (name) => names.has(name));
}

/** The lines that tell what a set-up has lost: its join, or each part's field by its last name. */
export function missingParts(t: Translate, table: MessageTable, tableName: string): string[] {
  return (table.missing ?? []).map((entry) =>
    entry === table.relationship ? t('messages.setup.missingJoin', { join: entry }) : t('messages.setup.missingField', { field: entry, table: tableName }),
  );
}

/** What the screens outside the set-up dialog say of what a set-up has lost, or null when it lost nothing. */
export function lostLine(t: Translate, table: MessageTable, tableName: string, separator: string): string | null {
  const parts = missingParts(t, table, tableName);
  return parts.length > 0 ? t('messages.card.missing', { what: parts.join(separator) }) : null;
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
