// Which table a relationship reaches from the form's table, and which of its fields a panel shows.
import type { FieldDef } from '../../engine/protocol';

export interface Side {
  table: string;
  fields: string[];
}

export interface Relationship {
  name: string;
  from: Side;
  to: Side;
}

/** Fields a panel shows when its design chose none. */
export const panelDefaultColumns = 4;

/** The relationships as the engine lists them; anything that is not one is left out. */
export function relationshipsIn(answer: unknown): Relationship[] {
  const list = Array.isArray(answer) ? answer : [];
  return list.filter(
    (r): r is Relationship =>
      typeof r === 'object' && r !== null && typeof r.name === 'string' && typeof r.from?.table === 'string' && typeof r.to?.table === 'string',
  );
}

/** The other side of a relationship seen from `table`, or null when it is missing or does not touch it. */
export function farSideOf(relationships: Relationship[], name: string, table: string): Side | null {
  const r = relationships.find((x) => x.name === name);
  if (!r) return null;
  if (r.from.table === table) return r.to;
  if (r.to.table === table) return r.from;
  return null;
}

/** The relationships that touch a table, in the order the engine lists them. */
export function relationshipsOf(relationships: Relationship[], table: string): Relationship[] {
  return relationships.filter((r) => r.from.table === table || r.to.table === table);
}

/** The design's columns that the far table has, in their order; the first few fields when it chose none. */
export function panelColumns(fields: FieldDef[], columns: string[]): FieldDef[] {
  if (columns.length === 0) return fields.slice(0, panelDefaultColumns);
  return columns.flatMap((ident) => fields.filter((f) => f.ident === ident));
}

/** The side of a relationship on `table` itself, or null (the counterpart of `farSideOf`). */
export function nearSideOf(relationships: Relationship[], name: string, table: string): Side | null {
  const r = relationships.find((x) => x.name === name);
  if (!r) return null;
  if (r.from.table === table) return r.from;
  if (r.to.table === table) return r.to;
  return null;
}
