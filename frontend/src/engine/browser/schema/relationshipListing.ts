// A relationship as the listing shows it: its tables' and fields' names, and on each side whether
// its fields pick out one record or may match several.
import type { Related, Relationship, TableDef } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { invalid, refuse, said } from '../value/refusals';

/** The record number, a unique field, or every field of a group unique together picks out one record. */
export function picksOneRecord(def: TableDef | undefined, fields: readonly string[]): boolean {
  if (fields.includes('_id')) return true;
  if (!def) return false;
  if (fields.some((f) => def.fields.find((x) => x.ident === f)?.unique)) return true;
  // An empty group would be held in any fields; it picks nothing out.
  return def.unique_together.some((group) => group.length > 0 && group.every((f) => fields.includes(f)));
}

/** The relationship of that name; refused when there is none. */
export function relationshipNamed(e: EngineCore, name: string) {
  return e.state.relationships.get(name) ?? refuse(invalid(`there is no relationship called '${name}'`, said('join.noSuch', { name })));
}

type Side = Relationship['from'];

/**
 * The relationship of that name as the listing shows it: not when one of its tables or one of its
 * key fields has gone, as the host lists none then.
 */
export function liveRelationship(e: EngineCore, name: string): Relationship | undefined {
  const r = e.state.relationships.get(name);
  if (!r) return undefined;
  const whole = (side: Side) => {
    const t = e.state.tables.get(side.table);
    return t !== undefined && side.fields.every((f) => f === '_id' || t.def.fields.some((x) => x.ident === f));
  };
  return whole(r.from) && whole(r.to) ? r : undefined;
}

/** The side on that table first and the other second; the from side wins on a table joined to itself. */
export function sidesFrom(r: Relationship, table: string): [Side, Side] | undefined {
  if (r.from.table === table) return [r.from, r.to];
  if (r.to.table === table) return [r.to, r.from];
  return undefined;
}

export function related(e: EngineCore, r: Relationship): Related {
  const from = e.state.tables.get(r.from.table)?.def;
  const to = e.state.tables.get(r.to.table)?.def;
  const names = (t: TableDef | undefined, fields: string[]) =>
    fields.map((f) => (f === '_id' ? 'Record number' : (t?.fields.find((x) => x.ident === f)?.display_name ?? f)));
  return {
    ...r,
    from_table_name: from?.display_name ?? r.from.table,
    to_table_name: to?.display_name ?? r.to.table,
    from_field_names: names(from, r.from.fields),
    to_field_names: names(to, r.to.fields),
    to_many: picksOneRecord(to, r.to.fields) ? 'one' : 'several',
    from_many: picksOneRecord(from, r.from.fields) ? 'one' : 'several',
  };
}
