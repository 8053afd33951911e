// The fields a list can add as columns: this table's fields not yet shown directly, then, for each
// relationship whose other end holds one record per record here, that table's fields not yet shown
// through it, each group under "{via} → {table}".
import type { FieldDef, Related } from '../../wire/protocol';
import type { Translate } from '../../i18n';
import { farOf } from '../../app/relationshipSides';

/** A table reached through one relationship, with its fields once they are described. */
export interface Reach {
  via: string;
  table: string;
  tableName: string;
  fields: readonly FieldDef[];
}

export interface ColumnChoice {
  value: string;
  via: string | null;
  field: string;
  name: string;
}

export interface ColumnGroup {
  label: string | null;
  choices: ColumnChoice[];
}

/** The relationships of `table` whose other end holds at most one record per record of it. */
export function reachedTables(relationships: readonly Related[], table: string, fieldsOf: (table: string) => readonly FieldDef[] | null): Reach[] {
  return relationships.flatMap((r) => {
    const far = farOf(r, table);
    if (!far || far.many) return [];
    return [{ via: r.name, table: far.table, tableName: far.tableName, fields: fieldsOf(far.table) ?? [] }];
  });
}

export const choiceValue = (via: string | null, field: string): string => JSON.stringify([via, field]);

/** The relationship and field of a choice's value; null for anything else (the list's prompt). */
export function readChoice(value: string): { via: string | null; field: string } | null {
  try {
    const read: unknown = JSON.parse(value);
    if (!Array.isArray(read) || read.length !== 2) return null;
    const [via, field] = read as unknown[];
    if (typeof field !== 'string' || (via !== null && typeof via !== 'string')) return null;
    return { via, field };
  } catch {
    return null;
  }
}

const byName = (a: FieldDef, b: FieldDef) => a.display_name.localeCompare(b.display_name);

export function columnChoices(
  fields: readonly FieldDef[],
  columns: readonly { via: string | null; field: string }[],
  reaches: readonly Reach[],
  translate: Translate,
): ColumnGroup[] {
  const shown = (via: string | null, field: string) => columns.some((c) => (c.via ?? null) === via && c.field === field);
  const group = (via: string | null, list: readonly FieldDef[]): ColumnChoice[] =>
    [...list].sort(byName).flatMap((f) => (shown(via, f.ident) ? [] : [{ value: choiceValue(via, f.ident), via, field: f.ident, name: f.display_name }]));
  const groups: ColumnGroup[] = [{ label: null, choices: group(null, fields) }];
  for (const reach of reaches) {
    const choices = group(reach.via, reach.fields);
    if (choices.length > 0) groups.push({ label: translate('reports.viaGroup', { via: reach.via, table: reach.tableName }), choices });
  }
  return groups;
}

/** A column's field name: read through its relationship from the table there, else from this table. */
export function columnFieldName(column: { via: string | null; field: string }, fields: readonly FieldDef[], reaches: readonly Reach[]): string {
  const list = column.via ? (reaches.find((r) => r.via === column.via)?.fields ?? []) : fields;
  return list.find((f) => f.ident === column.field)?.display_name ?? column.field;
}
