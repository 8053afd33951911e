// Which of the far table's fields a related panel shows.
import type { FieldDef } from '../../../wire/protocol';

/** Fields a panel shows when its design chose none. */
export const panelDefaultColumns = 4;

/** The design's columns that the far table has, in their order; the first few fields when it chose none. */
export function panelColumns(fields: FieldDef[], columns: string[]): FieldDef[] {
  if (columns.length === 0) return fields.slice(0, panelDefaultColumns);
  return columns.flatMap((ident) => fields.filter((f) => f.ident === ident));
}
