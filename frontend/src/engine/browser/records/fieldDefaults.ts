// What a new record gets in a field it was not given: the field's default, or its counter's next number.
import type { FieldDef, Value } from '../../../wire/generated/commands';
import { FIXED_STAMP, type StoredRow } from '../ground/state';
import { NULL, sameValue } from '../value/cellValues';
import { counterNumberIn, counterValue, refuseIfFull } from './numbering';
import { invalid, refuse, said } from '../value/refusals';

/** The default value of a field, or null; an SQL expression default has no in-page meaning and gives none. */
export function defaultFor(field: FieldDef): Value | null {
  const d = field.default_value;
  if (!d) return null;
  switch (d.default) {
    case 'value':
      return d.value;
    case 'today':
      return { type: 'date', value: FIXED_STAMP.slice(0, 10) };
    case 'now':
      return { type: 'timestamp', value: FIXED_STAMP };
    case 'expression':
      return null;
  }
}

/** Takes the counter's next number, passing numbers some record already holds; the field's counter
 * is replaced, so a rolled-back commit restores it. */
export function nextCounterValue(field: FieldDef, rows: StoredRow[]): Value {
  const c = field.counts!;
  const step = Number(c.step);
  let n = Math.max(Number(c.next ?? c.start), Number(c.start));
  for (let tries = 0; tries < 1_000_000; tries++) {
    const candidate = counterValue(c, field.field_type, n);
    n += step;
    if (!rows.some((r) => sameValue(r.values[field.ident] ?? NULL, candidate))) {
      refuseIfFull(c, field, n - step);
      field.counts = { ...c, next: n };
      return candidate;
    }
  }
  refuse(invalid(`the counter of '${field.display_name}' can give no further number`, said('counter.exhausted', { field: field.display_name })));
}

/** A value written into a counting field moves its counter past it. */
export function counterSawValue(field: FieldDef, value: Value): void {
  const c = field.counts;
  if (!c) return;
  const n = counterNumberIn(c, value);
  const next = Math.max(Number(c.next ?? c.start), Number(c.start));
  if (n !== null && n >= next) field.counts = { ...c, next: n + Number(c.step) };
}
