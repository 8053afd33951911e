// How a field's values are shown, as the host keeps it: checked against the field's kind, and kept
// as only the settings that differ from the plain display (none at all for the plain display).
import type { FieldDef, Shown } from '../../../wire/generated/commands';
import { invalid, refuse, said } from '../value/refusals';

/** A number with no currency of its own, the only kind a missing thousands separator suits. */
function plainNumber(f: FieldDef): boolean {
  const t = f.field_type;
  return t.kind === 'integer' || t.kind === 'number' || (t.kind === 'decimal' && (t.currency ?? null) === null);
}

/** The field shown as asked, or refused as the host refuses it. */
export function setShown(f: FieldDef, shown: Shown): void {
  const name = f.display_name;
  if (shown.separator === false && !plainNumber(f)) {
    refuse(invalid(`Only a number can be shown without its thousands separator, and '${name}' is not one.`, said('shown.separatorNotNumber', { field: name })));
  }
  const date = shown.date ?? 'day';
  if (date !== 'day' && f.field_type.kind !== 'date') {
    refuse(invalid(`Only a date can be shown as its year or its month, and '${name}' is not one.`, said('shown.dateNotDate', { field: name })));
  }
  const kept: Shown = { ...(shown.separator === false ? { separator: false } : {}), ...(date !== 'day' ? { date } : {}) };
  if (Object.keys(kept).length === 0) delete f.shown;
  else f.shown = kept;
}
