// What the grid offers from the table's rights and the fields' own locks, so that nothing refused at Save is
// offered for typing first.
import type { FieldDef, TableDef } from '../../wire/protocol';
import { numbers } from '../../values/defaults';

export interface GridOffers {
  /** "New record" and Ctrl+N. */
  add: boolean;
  /** Typing into the stored records. */
  change: boolean;
  /** The delete mark of each record. */
  remove: boolean;
}

/** While the definition is being read nothing is offered. */
export function gridOffers(def: TableDef | null): GridOffers {
  if (!def) return { add: false, change: false, remove: false };
  return { add: def.rights.create, change: def.rights.update, remove: def.rights.delete };
}

/** Whether a field of a record (or of a new one) takes typing: never a worked-out or read-only one. */
export function fieldTakesTyping(field: FieldDef, offers: GridOffers, draft: boolean): boolean {
  if (field.calculated || field.summarises || field.read_only) return false;
  return draft ? offers.add : offers.change;
}

/** The field of a new record the typing starts in: the first that takes it and is not numbered on saving. */
export function firstTypedField(fields: readonly FieldDef[], offers: GridOffers): number {
  const at = fields.findIndex((f) => fieldTakesTyping(f, offers, true) && !numbers(f));
  return at >= 0 ? at : fields.findIndex((f) => fieldTakesTyping(f, offers, true));
}
