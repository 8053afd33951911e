// What a new record gets in a field it was not given: the field's default, or its counter's next number.
import type { FieldDef, Value } from '../generated/commands';
import { FIXED_STAMP } from './state';

/** The default value of a field, or null; an SQL expression default has no in-page meaning and gives none. */
export function defaultFor(field: FieldDef): Value | null {
  const d = field.default_value;
  if (!d) return null;
  switch (d.default) {
    case 'value': return d.value;
    case 'today': return { type: 'date', value: FIXED_STAMP.slice(0, 10) };
    case 'now': return { type: 'timestamp', value: FIXED_STAMP };
    case 'expression': return null;
  }
}

/** A counter's number as the field holds it: a whole number, or its letters and padded digits as text. */
export function counterValue(field: FieldDef, n: number): Value {
  const c = field.counts!;
  if (field.field_type.kind === 'integer') return { type: 'integer', value: n };
  return { type: 'text', value: (c.letters ?? '') + String(n).padStart(c.digits ?? 0, '0') };
}

/** Takes the counter's next number; the field's counter is replaced, so a rolled-back commit restores it. */
export function nextCounterValue(field: FieldDef): Value {
  const c = field.counts!;
  const n = Number(c.next ?? c.start);
  field.counts = { ...c, next: n + Number(c.step) };
  return counterValue(field, n);
}
