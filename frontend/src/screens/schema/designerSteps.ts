// The designer's steps that do not draw: what a new table and a new field send, and field moves.
import type { FieldDefault, FieldType, Value } from '../../engine/protocol';
import { toFieldType, type WorkingType } from './fieldTypes';

export interface NewTableRow {
  name: string;
  type: WorkingType;
}

/** The fields of a new table: only rows with a name count, names trimmed. */
export function newTableFields(rows: readonly NewTableRow[]) {
  return rows
    .filter((r) => r.name.trim() !== '')
    .map((r) => ({ display_name: r.name.trim(), field_type: toFieldType(r.type), required: false, unique: false }));
}

/** A starting value typed as text, read as a value of the field's type; text when it does not read. */
export function startingValue(text: string, type: FieldType): FieldDefault | null {
  const raw = text.trim();
  if (raw === '') return null;
  let value: Value = { type: 'text', value: text };
  if ((type.kind === 'integer') && /^[+-]?\d+$/.test(raw)) value = { type: 'integer', value: Number(raw) };
  else if (type.kind === 'number' && raw !== '' && Number.isFinite(Number(raw))) value = { type: 'number', value: Number(raw) };
  else if (type.kind === 'decimal' && /^[+-]?(\d+\.?\d*|\.\d+)$/.test(raw)) value = { type: 'decimal', value: raw };
  else if (type.kind === 'boolean' && /^(yes|no|true|false)$/i.test(raw)) value = { type: 'boolean', value: /^(yes|true)$/i.test(raw) };
  else if (type.kind === 'date' && /^\d{4}-\d{2}-\d{2}$/.test(raw)) value = { type: 'date', value: raw };
  else if (type.kind === 'time' && /^\d{2}:\d{2}(:\d{2})?$/.test(raw)) value = { type: 'time', value: raw };
  else if (type.kind === 'timestamp' && /^\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}(:\d{2})?$/.test(raw)) value = { type: 'timestamp', value: raw.replace('T', ' ') };
  return { default: 'value', value };
}

export interface AddFieldForm {
  name: string;
  type: WorkingType;
  required: boolean;
  unique: boolean;
  calculated: boolean;
  formula: string;
  starts: string;
}

/** What `add_field` sends: a calculated field with its formula, or a typed one with its starting value. */
export function newFieldOf(form: AddFieldForm) {
  const field_type = toFieldType(form.type);
  const display_name = form.name.trim();
  if (form.calculated && form.formula.trim() !== '')
    return { display_name, field_type, required: false, unique: form.unique, formula: form.formula, default_value: null };
  return { display_name, field_type, required: form.required, unique: form.unique, formula: null, default_value: startingValue(form.starts, field_type) };
}

/** The idents with one swapped with its neighbour; null for a move past either end. */
export function moved(idents: readonly string[], index: number, by: -1 | 1): string[] | null {
  const other = index + by;
  if (index < 0 || index >= idents.length || other < 0 || other >= idents.length) return null;
  const next = [...idents];
  next[index] = idents[other]!;
  next[other] = idents[index]!;
  return next;
}
