// Clearing the sorts of related panels that a saved relationship leaves pointing at nothing, on
// forms and on certificate reports, as the host clears them when a relationship is kept.
import type { Item, Relationship } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';

/** Clears the sort of each panel on the relationship whose far table has no field it sorts by. */
function clearStale(e: EngineCore, items: Item[], formTable: string, r: Relationship): void {
  // On a table joined to itself the from comparison wins, so the far end is the to table.
  const farTable = formTable === r.from.table ? r.to.table : formTable === r.to.table ? r.from.table : undefined;
  const far = farTable === undefined ? undefined : e.state.tables.get(farTable)?.def;
  for (const item of items) {
    if (item.item !== 'related' || item.relationship !== r.name || !item.sort) continue;
    const sorted = item.sort.field;
    if (far?.fields.some((f) => f.ident === sorted)) continue;
    item.sort = null;
  }
}

export function clearStalePanelSorts(e: EngineCore, r: Relationship): void {
  for (const t of e.state.tables.values()) for (const form of t.forms.values()) clearStale(e, form.design.items, t.def.ident, r);
  for (const report of e.state.reports.values()) {
    const layout = report.design.layout;
    if (layout.layout === 'certificate') clearStale(e, layout.form.items, report.design.table, r);
  }
}
