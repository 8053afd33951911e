// The listing of message tables, as the host lists them: the set-ups whose tables are both there,
// each with what it lacks and the originals it keeps, and the tables a set-up could adopt.
import type { Adoptable, MessageTable } from '../../../wire/generated/commands';
import { answer, type EngineCore } from '../ground/engineCore';
import { asciiOrder } from '../designs/designNames';
import { liveSetups, missingParts } from '../schema/messageJoin';
import { liveRelationship } from '../schema/relationshipListing';
import type { MessageTableState } from '../ground/state';

/** The number of bytes a base64 text holds, less the padding at its end. */
const base64Size = (text: string): number => Math.floor((text.length * 3) / 4) - (text.endsWith('==') ? 2 : text.endsWith('=') ? 1 : 0);

/**
 * The originals as the acting person could open them: none where the role hides a part of the
 * message (their sizes would tell the hidden parts' lengths), else those of the messages in sight.
 */
function originalsInSight(e: EngineCore, table: string, m: MessageTableState): { bytes: string }[] {
  const hidden = e.hiddenFields(table);
  if (Object.values(m.fields).some((f) => hidden.has(f))) return [];
  const t = e.table(table);
  if (!e.narrows(t)) return [...m.originals.values()];
  const shown = new Set(e.visibleRows(t).map((r) => r.id));
  return [...m.originals].filter(([id]) => shown.has(id)).map(([, o]) => o);
}

function listedSetup(e: EngineCore, table: string, m: MessageTableState): MessageTable {
  const missing = missingParts(e, table, m);
  const originals = originalsInSight(e, table, m);
  return {
    table,
    customers: m.customers,
    relationship: m.relationship,
    fields: { ...m.fields },
    addresses: m.addresses,
    ...(m.label !== null ? { label: m.label } : {}),
    keeps_originals: m.keepsOriginals,
    // As the host's, the originals kept and what is missing are told only when there are some.
    ...(originals.length > 0 ? { kept_originals: { count: originals.length, bytes: originals.reduce((s, o) => s + base64Size(o.bytes), 0) } } : {}),
    ...(missing.length > 0 ? { missing } : {}),
  };
}

/**
 * The tables that could keep messages as they are: joined on one field of theirs (not the record
 * number) to a table keeping none, with eight more stored fields, a date and time and seven texts.
 * Relationships are taken in name order and each customers' table once.
 */
function adoptable(e: EngineCore): Adoptable[] {
  const taken = new Set(liveSetups(e).flatMap(([table, m]) => [table, m.customers]));
  const relationships = [...e.state.relationships.values()].filter((r) => liveRelationship(e, r.name)).sort((a, b) => asciiOrder(a.name, b.name));
  const seen = new Set<string>();
  const found: Adoptable[] = [];
  for (const r of relationships) {
    for (const [customer, message] of [
      [r.from, r.to],
      [r.to, r.from],
    ] as const) {
      if (customer.table === message.table || taken.has(customer.table) || taken.has(message.table)) continue;
      const key = message.fields.length === 1 ? message.fields[0] : undefined;
      if (key === undefined || key === '_id' || seen.has(customer.table)) continue;
      const t = e.state.tables.get(message.table);
      if (!t) continue;
      const others = t.def.fields.filter((f) => f.ident !== key && !f.calculated && !f.summarises);
      if (others.length !== 8) continue;
      const sent = others.find((f) => f.field_type.kind === 'timestamp');
      const texts = others.filter((f) => f !== sent && (f.field_type.kind === 'text' || f.field_type.kind === 'memo')).map((f) => f.ident);
      if (!sent || texts.length !== 7) continue;
      const [from = '', to = '', cc = '', subject = '', text = '', attachments = '', message_id = ''] = texts;
      seen.add(customer.table);
      found.push({
        customers: customer.table,
        table: message.table,
        relationship: r.name,
        fields: { sent: sent.ident, from, to, cc, subject, text, attachments, message_id },
      });
    }
  }
  return found;
}

export function listMessageTables(e: EngineCore) {
  // A message table whose records the role may not read is not listed to the person.
  const tables = liveSetups(e)
    .filter(([table]) => e.rights(table).read)
    .map(([table, m]) => listedSetup(e, table, m));
  const maySetUp = !e.asUser;
  const offered = maySetUp ? adoptable(e) : [];
  return answer('message_tables', { tables, may_set_up: maySetUp, ...(offered.length > 0 ? { adoptable: offered } : {}) });
}
