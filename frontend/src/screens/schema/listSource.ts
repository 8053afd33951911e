// Where a list rule takes its values from: typed values, or the values of a field kept in a table.
import type { TableDef, TableSummary } from '../../engine/protocol';
import { sortByName } from '../../app/schema.svelte';
import type { ListFrom } from './ruleWords';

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
