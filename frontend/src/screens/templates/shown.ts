// The display settings a field's type can wear; a template or an export keeps only those.
import type { FieldType, Shown } from '../../wire/generated/commands';

/** The parts of `shown` that suit the type, or null when none is left. */
export function suitedShown(shown: Shown | undefined, type: FieldType): Shown | null {
  if (!shown) return null;
  const out: Shown = {};
  const numeric = type.kind === 'integer' || type.kind === 'number' || (type.kind === 'decimal' && type.currency == null);
  if (numeric && shown.separator === false) out.separator = false;
  if (type.kind === 'date' && (shown.date === 'year' || shown.date === 'month_year')) out.date = shown.date;
  return Object.keys(out).length > 0 ? out : null;
}
