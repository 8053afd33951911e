// What each relationship of a table reaches, for the form items read through it: the table, its fields, one or several.
import { relationships } from '../../app/relationships.svelte';
import { schema } from '../../app/schema.svelte';
import type { Reached } from './canvasText';

/** By relationship name; a related table whose definition is not read yet is left out until it is. */
export function reachedFrom(table: string): Record<string, Reached | undefined> {
  const out: Record<string, Reached | undefined> = {};
  for (const r of relationships.forTable(table)) {
    const far = relationships.fromTable(r.name, table);
    const def = far ? schema.definitions[far.table] : undefined;
    if (far && def) out[r.name] = { table: far.tableName, fields: def.fields, one: !far.many };
  }
  return out;
}

/** Reads the definitions of the tables the relationships of a table reach. */
export function readReached(table: string): void {
  for (const r of relationships.forTable(table)) {
    const far = relationships.fromTable(r.name, table);
    if (far && !schema.definitions[far.table]) void schema.describe(far.table).catch(() => undefined);
  }
}
