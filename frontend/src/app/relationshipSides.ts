// Which sides a relationship has as seen from one table: the near side on it and the far side it reaches.
import type { Related, Relationship, Side } from '../wire/protocol';

/** The far side of a relationship seen from a table, as the relationships store answers it. */
export interface FarSide {
  table: string;
  tableName: string;
  fieldNames: string[];
  /** One record of the near table can meet several records here. */
  many: boolean;
}

const isSide = (s: unknown): s is Side => typeof s === 'object' && s !== null && typeof (s as Side).table === 'string' && Array.isArray((s as Side).fields);

/** The relationships as the engine lists them; anything that is not one is left out. */
export function relationshipsIn<T extends Relationship = Related>(answer: unknown): T[] {
  const list = Array.isArray(answer) ? answer : [];
  return list.filter((r): r is T => typeof r === 'object' && r !== null && typeof r.name === 'string' && isSide(r.from) && isSide(r.to));
}

/** The relationships that touch a table, in the order the engine lists them. */
export function relationshipsOf<T extends Relationship>(relationships: readonly T[], table: string): T[] {
  return relationships.filter((r) => r.from.table === table || r.to.table === table);
}

// A relationship from a table to itself is seen from its `from` side, so near and far stay distinct.
/** The other side of a relationship seen from `table`, or null when it is missing or does not touch it. */
export function farSideOf(relationships: readonly Relationship[], name: string, table: string): Side | null {
  const r = relationships.find((x) => x.name === name);
  if (!r) return null;
  if (r.from.table === table) return r.to;
  if (r.to.table === table) return r.from;
  return null;
}

/** The side of a relationship on `table` itself, or null (the counterpart of `farSideOf`). */
export function nearSideOf(relationships: readonly Relationship[], name: string, table: string): Side | null {
  const r = relationships.find((x) => x.name === name);
  if (!r) return null;
  if (r.from.table === table) return r.from;
  if (r.to.table === table) return r.to;
  return null;
}

/** The relationship's names of its fields on the side of `table` and on the other side, when it is described. */
export function sideNamesOf(relationships: readonly Relationship[], name: string, table: string): { near: string[]; far: string[] } {
  const r = relationships.find((x) => x.name === name) as Partial<Related> | undefined;
  const from = r?.from_field_names ?? [];
  const to = r?.to_field_names ?? [];
  if (r?.from?.table === table) return { near: from, far: to };
  if (r?.to?.table === table) return { near: to, far: from };
  return { near: [], far: [] };
}

/** The far side of a described relationship seen from `table`, with its names and how many it reaches. */
export function farOf(r: Related, table: string): FarSide | null {
  if (r.from.table === table) {
    return { table: r.to.table, tableName: r.to_table_name, fieldNames: r.to_field_names, many: r.to_many === 'several' };
  }
  if (r.to.table === table) {
    return { table: r.from.table, tableName: r.from_table_name, fieldNames: r.from_field_names, many: r.from_many === 'several' };
  }
  return null;
}

/** The near side's field display names and whether one far record meets several records here. */
export function nearOf(r: Related, table: string): { fieldNames: string[]; many: boolean } | null {
  if (r.from.table === table) return { fieldNames: r.from_field_names, many: r.from_many === 'several' };
  if (r.to.table === table) return { fieldNames: r.to_field_names, many: r.to_many === 'several' };
  return null;
}
