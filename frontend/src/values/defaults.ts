// The values a new record starts with, from its fields' default values and the clock.
import type { FieldDef, Value } from '../wire/protocol';
import { localDateText, localTimeText } from './dates';

export function defaultValue(field: FieldDef, now: Date): Value | null {
  const d = field.default_value;
  if (!d) return null;
  switch (d.default) {
    case 'value':
      return d.value;
    case 'today':
      return { type: 'date', value: localDateText(now) };
    case 'now':
      return field.field_type.kind === 'time'
        ? { type: 'time', value: localTimeText(now) }
        : { type: 'timestamp', value: `${localDateText(now)} ${localTimeText(now)}` };
    default:
      return null;
  }
}

/** The clock defaults ("today", "now") of fields a person can enter. */
export function clockDefaults(fields: FieldDef[], now: Date): Map<string, Value> {
  const out = new Map<string, Value>();
  for (const f of fields) {
    const kind = f.default_value?.default;
    if ((kind !== 'today' && kind !== 'now') || f.calculated || f.summarises === true || f.read_only) continue;
    const v = defaultValue(f, now);
    if (v) out.set(f.ident, v);
  }
  return out;
}

export function allDefaults(fields: FieldDef[], now: Date): Map<string, Value> {
  const out = new Map<string, Value>();
  for (const f of fields) {
    const v = defaultValue(f, now);
    if (v) out.set(f.ident, v);
  }
  return out;
}

/** The field numbers its records: a new record's number is given when it is saved. */
export function numbers(field: FieldDef): boolean {
  return field.counts !== undefined && field.counts !== null;
}
