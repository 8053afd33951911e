// Which table a relationship reaches from the form's table, and which of its fields a panel shows.
import type { FieldDef } from '../../engine/protocol';

export type { Relationship, Side } from '../../engine/protocol';
export { farSideOf, nearSideOf, relationshipsIn, relationshipsOf } from '../../app/relationshipSides';

/** Fields a panel shows when its design chose none. */
export const panelDefaultColumns = 4;

/** The design's columns that the far table has, in their order; the first few fields when it chose none. */
export function panelColumns(fields: FieldDef[], columns: string[]): FieldDef[] {
  if (columns.length === 0) return fields.slice(0, panelDefaultColumns);
  return columns.flatMap((ident) => fields.filter((f) => f.ident === ident));
}
