// A message table's hold on its customers, as the host checks it: the fields of its parts, the
// join to the customers' table, the names a part's field had when it was last seen, and the
// set-ups that still hold both their tables.
import type { Value } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { NULL, valueText } from '../value/cellValues';
import { invalid, refuse, said } from '../value/refusals';
import { liveRelationship, sidesFrom } from './relationshipListing';
import { byBytes } from '../value/textOrder';
import type { MessagePart as Part, MessageTableState, StoredRow, TableState } from '../ground/state';

export const PARTS: Part[] = ['sent', 'from', 'to', 'cc', 'subject', 'text', 'attachments', 'message_id'];

/** The fields a message table's join pairs: the customers' side and the messages' side. */
export interface JoinedFields {
  customers: string[];
  messages: string[];
}

/** A join field's value in a record: its number for the record number. */
export const keyValue = (row: StoredRow, key: string): Value => (key === '_id' ? { type: 'integer', value: row.id } : (row.values[key] ?? NULL));

/** Key values as one text, equal exactly when the kinds and contents are equal place by place. */
export const keyText = (values: Value[]) => JSON.stringify(values.map((v) => [v.type, valueText(v)]));

const hasField = (t: TableState, ident: string) => t.def.fields.some((f) => f.ident === ident);

const nameOf = (e: EngineCore, table: string) => e.state.tables.get(table)?.def.display_name ?? table;

function joinRefusal(key: 'fieldGone' | 'joinGone' | 'joinMoved', what: string, table: string, name: string, customers: string): never {
  const part = key === 'fieldGone' ? 'field' : 'join';
  refuse(
    invalid(
      `\u201c${table}\u201d can't take e-mail messages now: ${what}. Press Change\u2026 on ${customers}'s E-mail Messages card in Schema, then Save.`,
      said(`messages.${key}`, { table, [part]: name, customers }),
    ),
  );
}

/** The fields the join of the set-up pairs, or the host's refusal when it is gone or joins elsewhere. */
export function checkMessageJoin(e: EngineCore, table: string, m: MessageTableState): JoinedFields {
  const found = joinedFields(e, table, m);
  if (found !== 'gone' && found !== 'moved') return found;
  const join = m.relationship;
  const what = found === 'gone' ? `the join \u201c${join}\u201d is gone` : `the join \u201c${join}\u201d no longer joins it to its customers`;
  return joinRefusal(found === 'gone' ? 'joinGone' : 'joinMoved', what, nameOf(e, table), join, nameOf(e, m.customers));
}

/** The fields the join of the set-up pairs, or why it does not hold. */
export function joinedFields(e: EngineCore, table: string, m: MessageTableState): JoinedFields | 'gone' | 'moved' {
  const r = liveRelationship(e, m.relationship);
  if (!r) return 'gone';
  const sides = sidesFrom(r, m.customers);
  if (!sides || sides[1].table !== table) return 'moved';
  return { customers: [...sides[0].fields], messages: [...sides[1].fields] };
}

/** A part's field by the name it has, else by the name it had when the set-up was last kept. */
export function partFieldName(t: TableState | undefined, m: MessageTableState, part: Part): string {
  const field = m.fields[part];
  return t?.def.fields.find((f) => f.ident === field)?.display_name ?? m.names[part] ?? field;
}

/** Every part's field is there and the join holds, or the host's refusal naming the first that is not. */
export function checkMessageTable(e: EngineCore, table: string, m: MessageTableState): JoinedFields {
  const t = e.table(table);
  for (const part of PARTS) {
    if (hasField(t, m.fields[part])) continue;
    const field = partFieldName(t, m, part);
    joinRefusal('fieldGone', `its field \u201c${field}\u201d is gone`, t.def.display_name, field, nameOf(e, m.customers));
  }
  return checkMessageJoin(e, table, m);
}

/** What a set-up lacks, as its listing names it: the parts whose fields are gone, then a join that does not hold. */
export function missingParts(e: EngineCore, table: string, m: MessageTableState): string[] {
  const t = e.state.tables.get(table);
  const missing = PARTS.filter((part) => !t || !hasField(t, m.fields[part])).map((part) => partFieldName(t, m, part));
  const joined = joinedFields(e, table, m);
  if (joined === 'gone' || joined === 'moved') missing.push(m.relationship);
  return missing;
}

/**
 * Keeps the set-up as the host saves it: the names its parts' fields have now, over those they had,
 * and the fields its join pairs while the join holds.
 */
export function keepSetup(e: EngineCore, table: string, m: MessageTableState): void {
  const t = e.state.tables.get(table);
  for (const part of PARTS) {
    const field = t?.def.fields.find((f) => f.ident === m.fields[part]);
    if (field) m.names[part] = field.display_name;
  }
  const joined = joinedFields(e, table, m);
  if (joined !== 'gone' && joined !== 'moved') m.joined = joined;
}

/** After a filing, the set-ups whose parts' fields were renamed keep their new names, as the host refreshes them. */
export function refreshPartNames(e: EngineCore): void {
  for (const [table, m] of e.state.messageTables) {
    const t = e.state.tables.get(table);
    if (!t || !e.state.tables.has(m.customers)) continue;
    const stale = PARTS.some((part) => {
      const field = t.def.fields.find((f) => f.ident === m.fields[part]);
      return field !== undefined && m.names[part] !== field.display_name;
    });
    if (stale) keepSetup(e, table, m);
  }
}

/** The set-ups whose table and customers' table are both there; the host lists by when they were set up, here every one has the same time. */
export function liveSetups(e: EngineCore): [string, MessageTableState][] {
  return [...e.state.messageTables.entries()]
    .filter(([table, m]) => e.state.tables.has(table) && e.state.tables.has(m.customers))
    .sort(([a], [b]) => byBytes(a, b));
}
