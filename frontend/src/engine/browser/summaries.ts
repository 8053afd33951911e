// Summaries of a field over records: count, sum, average, least and greatest, in the field's kind.
import type { FieldDef, Summary, Value } from '../generated/commands';
import { compareValues, NULL } from './cellValues';

function places(v: Value): number {
  if (v.type !== 'decimal') return 0;
  const point = v.value.indexOf('.');
  return point < 0 ? 0 : v.value.length - point - 1;
}

export function summarise(summary: Summary, values: Value[], field: FieldDef | undefined): Value {
  const present = values.filter((v) => v.type !== 'null');
  if (summary === 'count') return { type: 'integer', value: present.length };
  // A sum of nothing is nought, as the database's total gives it; the other summaries have no value.
  if (present.length === 0 && summary === 'sum') present.push(field?.field_type.kind === 'decimal' ? { type: 'decimal', value: '0' } : { type: 'integer', value: 0 });
  if (present.length === 0) return NULL;
  if (summary === 'least' || summary === 'greatest') {
    return present.reduce((a, b) => (compareValues(a, b) <= 0 === (summary === 'least') ? a : b));
  }
  const sum = present.reduce((s, v) => s + Number(v.type === 'boolean' ? (v.value ? 1 : 0) : v.value), 0);
  const kind = field?.field_type.kind;
  if (summary === 'sum') {
    if (kind === 'decimal') return { type: 'decimal', value: sum.toFixed(field!.field_type.kind === 'decimal' ? field!.field_type.scale : places(present[0] ?? NULL)) };
    if (kind === 'integer') return { type: 'integer', value: sum };
    return { type: 'number', value: sum };
  }
  // An average is a plain number, as the database's avg() gives it: a decimal field's values are
  // held as whole numbers of its smallest unit, averaged, then scaled back.
  if (field?.field_type.kind === 'decimal') {
    const unit = 10 ** field.field_type.scale;
    const units = present.reduce((s, v) => s + Math.round(Number(v.value) * unit), 0);
    return { type: 'number', value: units / present.length / unit };
  }
  return { type: 'number', value: sum / present.length };
}
