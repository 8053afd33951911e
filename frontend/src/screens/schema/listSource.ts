// Where a list rule takes its values from: typed values, or the values of a field kept in a table.
import type { TableDef, TableSummary } from '../../wire/protocol';
import { sortByName } from '../../app/schema.svelte';
import type { ListFrom } from './ruleWords';
import { valueAsText, type WorkingRule } from './ruleEditing';
import { readValue } from './designerSteps';

export type { ListFrom } from './ruleWords';

/** The table a list first comes from: the first other than the field's own, else the first. */
export function firstListingTable(tables: readonly TableSummary[], own: string): string | null {
  return (tables.find((t) => t.ident !== own) ?? tables[0])?.ident ?? null;
}

const valueNames = ['value', 'wert', 'valeur', 'valor', 'valore', '値', 'wartość'];

/** The field a list first lists: one named like "value" in some language, else the last by name. */
export function listedField(table: TableDef, code: string): string | null {
  const fields = sortByName(
    table.fields.filter((f) => !f.summarises),
    code,
  );
  const named = fields.find((f) => valueNames.includes(f.display_name.trim().toLocaleLowerCase()));
  return (named ?? fields.at(-1))?.ident ?? null;
}

/** The source on first choosing a table: no condition, A to Z, and `only` as it was. */
export function sourceFrom(table: TableDef, code: string, only: boolean): ListFrom | null {
  const field = listedField(table, code);
  return field === null ? null : { table: table.ident, field, when: null, order_by: null, only };
}

/** A list rule as the editors hold it: typed lines, or a source kept in a table. */
export type WorkingList = Extract<WorkingRule, { rule: 'one_of' }>;

/** Turns the list to one kept in the table: the typed values are emptied; null when the table lists no field. */
export function toTableList(rule: WorkingList, table: TableDef, code: string): WorkingList | null {
  const from = sourceFrom(table, code, Boolean(rule.from?.only));
  return from ? { ...rule, lines: '', from } : null;
}

/** Turns the list back to typed values: the source is dropped. */
export function toTypedList(rule: WorkingList): WorkingList {
  return { ...rule, from: null };
}

/** The condition with another field of the listing table (none for no field); the typed value is read again as that field's type. */
export function withWhenField(from: ListFrom, field: string | null, table: TableDef): ListFrom {
  if (field === null) return { ...from, when: null };
  const type = table.fields.find((f) => f.ident === field)?.field_type;
  const text = from.when ? valueAsText(from.when.value) : '';
  return { ...from, when: { field, value: (type && readValue(text, type)) ?? { type: 'null' } } };
}

/** The condition's value as typed, read as its field's type and kept as text when it does not read. */
export function withWhenValue(from: ListFrom, text: string, table: TableDef): ListFrom {
  if (!from.when) return from;
  const type = table.fields.find((f) => f.ident === from.when!.field)?.field_type ?? ({ kind: 'text', max_len: null } as const);
  return { ...from, when: { field: from.when.field, value: readValue(text, type) ?? { type: 'null' } } };
}
