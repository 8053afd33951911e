// What uses a relationship, found as the host finds it before the relationship may go: fields
// that count across it, list reports reading a column through it, forms with a panel on it or
// a box read through it, and message tables filing or reading addresses through it. Deleting it refuses while any is left, or takes them with it when asked.
import type { Item } from '../../../wire/generated/commands';
import { tokenizeFormula } from '../../../formula/index';
import { isSummaryName } from '../../../formula/calls';
import { asciiLower, asciiOrder } from '../designs/designNames';
import type { EngineCore } from '../ground/engineCore';
import { liveSetups } from '../schema/messageJoin';
import { invalid, refuse, said, withList } from '../value/refusals';
import { byBytes } from '../value/textOrder';
import type { TableState } from '../ground/state';

/** Whether a formula summarises across the relationship of that name. */
function summarisesOver(formula: string, name: string): boolean {
  let tokens;
  try {
    tokens = tokenizeFormula(formula);
  } catch {
    return false;
  }
  return tokens.some((t, i) => {
    const open = tokens[i + 1];
    const over = tokens[i + 2];
    return (
      t.token === 'name' &&
      isSummaryName(t.value.toUpperCase()) &&
      open?.token === 'symbol' &&
      open.value === '(' &&
      (over?.token === 'name' || over?.token === 'text') &&
      asciiLower(over.value) === asciiLower(name)
    );
  });
}

const isPanelOn = (item: Item, name: string) => item.item === 'related' && item.relationship === name;
export const itemOnRelationship = (item: Item, name: string) => isPanelOn(item, name) || (item.item === 'field' && item.via === name);

/** The tables in the host's order: by their idents, byte for byte. */
const tablesInOrder = (e: EngineCore) => [...e.state.tables.values()].sort((a, b) => byBytes(a.def.ident, b.def.ident));

function usesOf(e: EngineCore, name: string) {
  const tables = tablesInOrder(e);
  const summaries = tables.flatMap((t) =>
    t.def.fields.filter((f) => f.summarises && f.formula != null && summarisesOver(f.formula, name)).map((f) => ({ t, f })),
  );
  const reports = [...e.state.reports.values()]
    .sort(
      (a, b) => Number(a.folder !== null) - Number(b.folder !== null) || asciiOrder(a.folder ?? '', b.folder ?? '') || asciiOrder(a.design.name, b.design.name),
    )
    .filter((r) => r.design.layout.layout === 'list' && r.design.layout.columns.some((c) => c.via === name));
  const forms = tables.flatMap((t) =>
    [...t.forms.values()]
      .filter((f) => f.design.items.some((i) => itemOnRelationship(i, name)))
      .sort((a, b) => byBytes(asciiLower(a.design.name), asciiLower(b.design.name)))
      .map((f) => ({ t, form: f.design, panel: f.design.items.some((i) => isPanelOn(i, name)) })),
  );
  return { summaries, reports, forms, messageTables: messageTablesUsing(e, name) };
}

/** The customers' display names of the live set-ups joined through the relationship or reading an address through it. */
function messageTablesUsing(e: EngineCore, name: string): string[] {
  return liveSetups(e)
    .filter(([, m]) => m.relationship === name || m.addresses.some((a) => a.source === 'related' && a.relationship === name))
    .map(([, m]) => e.state.tables.get(m.customers)?.def.display_name ?? m.customers);
}

function takeAway(e: EngineCore, name: string, uses: ReturnType<typeof usesOf>): void {
  const emptied = new Set<TableState>();
  for (const { t, f } of uses.summaries) {
    t.def.fields = t.def.fields.filter((x) => x !== f);
    emptied.add(t);
  }
  // Grids lose the columns of the fields that went.
  for (const t of emptied) for (const g of t.grids.values()) g.design.columns = g.design.columns.filter((c) => t.def.fields.some((f) => f.ident === c.field));
  for (const [key, r] of e.state.reports) {
    const l = r.design.layout;
    if (l.layout !== 'list' || !l.columns.some((c) => c.via === name)) continue;
    l.columns = l.columns.filter((c) => c.via !== name);
    if (l.columns.length === 0) e.state.reports.delete(key);
  }
  for (const { form } of uses.forms) form.items = form.items.filter((i) => !itemOnRelationship(i, name));
}

/** Refuses to delete a relationship still in use, naming each use; with `take` the uses go with it. */
export function clearRelationshipUses(e: EngineCore, name: string, take: boolean): void {
  const uses = usesOf(e, name);
  const count = uses.summaries.length + uses.reports.length + uses.forms.length + uses.messageTables.length;
  if (count === 0) return;
  if (take) {
    takeAway(e, name, uses);
    return;
  }
  const items = [
    ...uses.summaries.map(({ t, f }) => ({
      text: `'${f.display_name}' on ${t.def.display_name} counts across it`,
      said: said('join.use.summary', { field: f.display_name, table: t.def.display_name }),
    })),
    ...uses.reports.map((r) => ({ text: `the report '${r.design.name}' reads through it`, said: said('join.use.report', { report: r.design.name }) })),
    ...uses.forms.map(({ t, form, panel }) =>
      panel
        ? {
            text: `the form '${form.name}' on ${t.def.display_name} has a panel on it`,
            said: said('join.use.form', { form: form.name, table: t.def.display_name }),
          }
        : {
            text: `the form '${form.name}' on ${t.def.display_name} shows a field through it`,
            said: said('join.use.formField', { form: form.name, table: t.def.display_name }),
          },
    ),
    ...uses.messageTables.map((table) => ({ text: `the e-mail messages kept for ${table} use it`, said: said('join.use.messages', { table }) })),
  ];
  refuse(
    invalid(
      `'${name}' is still in use: ${items.map((i) => i.text).join('; ')}. Delete those first, or delete the join and take them with it.`,
      withList(said('join.inUse', { name }), 'uses', items),
    ),
  );
}
