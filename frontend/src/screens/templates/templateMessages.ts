// A template's message tables, set up against the tables the template made.
import type { EngineClient } from '../../engine/client';
import type { AddressSource, MessageTable } from '../../wire/generated/commands';
import { errorSaid, toHostError } from '../../engine/errors';
import { olderHostKey } from '../../engine/versions';
import type { AppTemplate, TemplateMessages } from './template';
import { sameTemplateName, TemplateNameMap } from './nameMap';
import { refuse } from './templateRefusal';

/** The template's message tables set up against the made tables; a host too old for them is passed by. */
export async function setUpTemplateMessages(client: EngineClient, template: AppTemplate, names: TemplateNameMap): Promise<void> {
  let listed: MessageTable[];
  try {
    listed = (await client.messageTables()).tables;
  } catch (failure) {
    const error = toHostError(failure).cause;
    if (error.error === 'invalid' && errorSaid(error)?.key === olderHostKey) return;
    throw failure;
  }
  for (const messages of template.messages ?? []) {
    const table = names.def(messages.table);
    const customers = names.def(messages.customers);
    if (listed.some((m) => m.customers === customers.ident || m.table === table.ident || m.table === customers.ident)) continue;
    const join = template.joins.find((j) => j.name === messages.join);
    if (!join) throw refuse('noJoin', { join: messages.join });
    const [customerSide, messageSide] = sameTemplateName(join.from[0] ?? '', messages.customers) ? [join.from, join.to] : [join.to, join.from];
    const key = names.field(customers, customerSide[1] ?? '_id');
    const addresses: AddressSource[] = (Array.isArray(messages.addresses) ? messages.addresses : []).map((a) => {
      if (a.join === undefined) return { source: 'field', field: names.field(customers, a.field) };
      if (!template.joins.some((j) => j.name === a.join)) throw refuse('noJoin', { join: a.join });
      return { source: 'related', relationship: a.join, field: names.field(names.far(a.join, customers), a.field) };
    });
    // A file may leave any of the eight out; a missing one is refused as a field the table lacks.
    const given: Partial<TemplateMessages['fields']> = messages.fields ?? {};
    const part = (key: keyof TemplateMessages['fields']) => given[key] ?? '';
    const f = {
      sent: part('sent'),
      from: part('from'),
      to: part('to'),
      cc: part('cc'),
      subject: part('subject'),
      text: part('text'),
      attachments: part('attachments'),
      message_id: part('message_id'),
    };
    const idents = {
      sent: names.field(table, f.sent),
      from: names.field(table, f.from),
      to: names.field(table, f.to),
      cc: names.field(table, f.cc),
      subject: names.field(table, f.subject),
      text: names.field(table, f.text),
      attachments: names.field(table, f.attachments),
      message_id: names.field(table, f.message_id),
    };
    const made = await client.setUpMessages({
      customers: customers.ident,
      key,
      name: table.display_name,
      join_name: messages.join,
      names: {
        key: messageSide[1] ?? 'Key',
        sent: f.sent,
        from: f.from,
        to: f.to,
        cc: f.cc,
        subject: f.subject,
        text: f.text,
        attachments: f.attachments,
        message_id: f.message_id,
      },
      addresses,
      label: messages.label === undefined ? null : names.field(customers, messages.label),
      keeps_originals: messages.keepsOriginals ?? false,
      form: null,
      adopt: { table: table.ident, fields: idents },
    });
    listed = made.tables;
  }
}
