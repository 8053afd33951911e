// Whether a kept design names a field, asked of the designs themselves as the host asks them: the
// questions a drop, a new type and the field's usage put to finds, queries, reports and forms.
import type { FindInput, Item, Layout, QueryInput, Report, TableDef } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { stepUsesField } from './stepUses';

/** The table a relationship leads to from `from`, or none when `from` is neither side or it is unknown. */
export function farTable(e: EngineCore, relationship: string, from: string): string | null {
  const r = e.state.relationships.get(relationship);
  if (!r) return null;
  return r.from.table === from ? r.to.table : r.to.table === from ? r.from.table : null;
}

/** A criterion on the field itself, not through a relationship, in any request. */
export function findNamesField(find: FindInput | null | undefined, field: string): boolean {
  return (find?.requests ?? []).some((r) => (r.criteria ?? []).some((c) => c.field === field && !c.via));
}

/** Its grouping, a summary or its find names the field; the query's table is the caller's to check. */
export function queryUsesField(query: QueryInput, field: string): boolean {
  return (query.group_by ?? []).includes(field) || (query.summaries ?? []).some((s) => s.field === field) || findNamesField(query.find, field);
}

const NAME_CHARS = /^[A-Za-z0-9_]+$/;

/** The field names a label or letter text writes in braces, each once. */
export function textFieldNames(text: string): string[] {
  const out: string[] = [];
  for (let at = 0; ;) {
    const open = text.indexOf('{', at);
    if (open < 0) break;
    const close = text.indexOf('}', open + 1);
    if (close < 0) break;
    const name = text.slice(open + 1, close);
    if (NAME_CHARS.test(name) && !out.includes(name)) out.push(name);
    at = close + 1;
  }
  return out;
}

/** The fields of its own table a layout reads. */
export function layoutReadFields(layout: Layout): string[] {
  switch (layout.layout) {
    case 'list':
      return [...layout.columns.filter((c) => !c.via).map((c) => c.field), ...(layout.group_by ? [layout.group_by] : []), ...layout.totals.map((t) => t.field)];
    case 'certificate': {
      const items = layout.form.items;
      const fields = items.flatMap((i) => (i.item === 'field' && !i.via ? [i.field] : []));
      return [...fields, ...items.flatMap((i) => (i.item === 'text' ? textFieldNames(i.text) : []))];
    }
    case 'labels':
    case 'letter':
      return textFieldNames(layout.text);
    case 'crosstab':
      return [layout.down, ...layout.down_inner, layout.across, ...layout.across_inner, layout.cell.field, ...layout.more.map((t) => t.field)];
    case 'chart':
      return [layout.label, layout.cell.field];
  }
}

/**
 * The report reads the field: on its table directly (layout, sort, questions, its own find), through
 * a saved find among `brokenFinds`, or through a list column reached across a relationship.
 */
export function reportReadsField(e: EngineCore, report: Report, table: string, field: string, brokenFinds: readonly string[]): boolean {
  if (report.table === table) {
    // A certificate loses the items on a field instead of going with it, so its form is not asked here.
    if (report.layout.layout !== 'certificate' && layoutReadFields(report.layout).includes(field)) return true;
    if (report.sort.some((s) => s.field === field) || report.parameters.some((p) => p.field === field)) return true;
    const records = report.records;
    if (records.records === 'only' && findNamesField(records.value, field)) return true;
    if (records.records === 'saved' && brokenFinds.includes(records.value)) return true;
  }
  const l = report.layout;
  return l.layout === 'list' && l.columns.some((c) => c.via != null && c.field === field && farTable(e, c.via, report.table) === table);
}

/** Items of a form of `formTable` that read the field of `table` across a relationship: a field through it, or a related panel's column or sort. */
export function formItemsReadField(e: EngineCore, items: readonly Item[], formTable: string, table: string, field: string): boolean {
  const leadsThere = (relationship: string) => farTable(e, relationship, formTable) === table;
  return items.some((item) => {
    if (item.item === 'field') return item.via != null && item.field === field && leadsThere(item.via);
    if (item.item === 'related') return leadsThere(item.relationship) && (item.columns.includes(field) || item.sort?.field === field);
    return false;
  });
}

/** A form of `formTable` shows the field of `def`, a button of it uses it, or it reads it across a relationship. */
export function formUsesField(e: EngineCore, items: readonly Item[], formTable: string, def: TableDef, field: string): boolean {
  const own =
    formTable === def.ident &&
    items.some(
      (item) =>
        (item.item === 'field' && !item.via && item.field === field) || (item.item === 'button' && item.steps.some((s) => stepUsesField(s, def, field))),
    );
  return own || formItemsReadField(e, items, formTable, def.ident, field);
}
