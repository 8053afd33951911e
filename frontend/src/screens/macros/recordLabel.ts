// The text that names a record in a step's messages, read from the fields that can name one.
import type { FieldDef, TableDef, Value } from '../../wire/protocol';
import { valueAsText } from './stepFormula';

/** The text that names a record in messages: its first plain required or unique text, else the fallback. */
export function recordLabel(values: readonly (Value | undefined)[], def: TableDef, fallback: readonly Value[]): string {
  for (const [i, field] of def.fields.entries()) {
    if (!labelField(field)) continue;
    const value = values[i];
    if (value?.type === 'text' && value.value.trim() !== '') return value.value.trim();
  }
  return fallback.map((v) => valueAsText(v)).join(' ');
}

/** A field whose text can name a record in messages: a required or unique text field typed in, not worked out. */
export function labelField(field: FieldDef): boolean {
  return !field.calculated && !field.summarises && field.field_type.kind === 'text' && (field.required === true || field.unique === true);
}
