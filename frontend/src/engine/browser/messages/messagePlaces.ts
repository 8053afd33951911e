// Where a new message table shows, as the host places it: in every app beside its customers'
// table, and as a panel at the foot of the customers' form the person chose.
import type { Form, Item } from '../../../wire/generated/commands';
import { MOST_APP_TABLES } from '../designs/designCommands';
import type { EngineCore } from '../ground/engineCore';
import { invalid, refuse, said } from '../value/refusals';
import type { MessageTableState, Stamped, TableState } from '../ground/state';

const MOST_PLACE = 65535;

/** The customers' form of that name; the host looks it up before it changes anything. */
export function chosenForm(customers: TableState, name: string | null | undefined): Stamped<Form> | null {
  if (name == null || name.trim() === '') return null;
  return (
    customers.forms.get(name) ?? refuse(invalid(`There is no form \u201c${name}\u201d any more. Choose another form.`, said('messages.noForm', { form: name })))
  );
}

/** Every app that shows the customers' table and not yet the messages gets them right after it, while it has room. */
export function placeInApps(e: EngineCore, table: string, m: MessageTableState): void {
  for (const app of e.state.apps) {
    const at = app.tables.indexOf(m.customers);
    if (at < 0 || app.tables.includes(table) || app.tables.length >= MOST_APP_TABLES) continue;
    app.tables.splice(at + 1, 0, table);
  }
}

/** A read-only panel of the messages, newest first, below everything on the form. */
export function putMessagesOnForm(form: Stamped<Form>, m: MessageTableState): void {
  const items = form.design.items;
  const bottom = items.reduce((most, item) => Math.max(most, Math.min(MOST_PLACE, item.at.y + item.at.h)), 0);
  const y = items.length === 0 ? 3 : Math.min(MOST_PLACE, bottom + 3);
  const width = form.design.width < 4 ? 0 : form.design.width - 4;
  const panel: Item = {
    item: 'related',
    relationship: m.relationship,
    columns: [m.fields.sent, m.fields.from, m.fields.subject],
    at: { x: 2, y, w: Math.max(40, width), h: 30 },
    sort: { field: m.fields.sent, descending: true },
    read_only: true,
  };
  items.push(panel);
}
