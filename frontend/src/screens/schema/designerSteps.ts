// The designer's steps that do not draw: what a new table and a new field send, and field moves.
import type { FieldDef, FieldDefault, FieldType, Value } from '../../wire/protocol';
import { t } from '../../i18n';
import { valueRegion, type Locales } from '../../values/locale';
import type { YesNo } from '../../values/problems';
import { readTyped } from '../../values/read';
import { toFieldType, type Translate, type WorkingType } from './fieldTypes';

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

/** A value typed as text, read as a value of the field's type; text when it does not read; null when blank. */
export function readValue(text: string, type: FieldType): Value | null {
  const raw = text.trim();
  if (raw === '') return null;
  if (type.kind === 'integer' && /^[+-]?\d+$/.test(raw)) return { type: 'integer', value: Number.isSafeInteger(Number(raw)) ? Number(raw) : raw };
  if (type.kind === 'number' && Number.isFinite(Number(raw))) return { type: 'number', value: Number(raw) };
  if (type.kind === 'decimal' && /^[+-]?(\d+\.?\d*|\.\d+)$/.test(raw)) return { type: 'decimal', value: raw };
  if (type.kind === 'boolean' && /^(yes|no|true|false)$/i.test(raw)) return { type: 'boolean', value: /^(yes|true)$/i.test(raw) };
  if (type.kind === 'date' && /^\d{4}-\d{2}-\d{2}$/.test(raw)) return { type: 'date', value: raw };
  if (type.kind === 'time' && /^\d{2}:\d{2}(:\d{2})?$/.test(raw)) return { type: 'time', value: raw };
  if (type.kind === 'timestamp' && /^\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}(:\d{2})?$/.test(raw)) return { type: 'timestamp', value: raw.replace('T', ' ') };
  return { type: 'text', value: text };
}

/** The words the page shows for yes and no, which a typed yes or no may be. */
export function yesNoWords(): YesNo {
  return { yes: t('grid.yes'), no: t('grid.no') };
}

/**
 * A value typed as text in the file's own form, else as the region writes it where the grid would read it (the
 * language's word for Yes, "12,50", "1,00,000"); text, for the engine to refuse, when neither reads; null when blank.
 */
export function readRegionalValue(text: string, type: FieldType, code: Locales = valueRegion(), words: YesNo = yesNoWords()): Value | null {
  const plain = readValue(text, type);
  if (plain === null || plain.type !== 'text' || type.kind === 'text' || type.kind === 'memo') return plain;
  const read = readTyped(text, type, code, words);
  return 'value' in read && read.value.type !== 'null' ? read.value : plain;
}

/** A starting value typed as text, read as a value of the field's type. */
export function startingValue(text: string, type: FieldType): FieldDefault | null {
  const value = readRegionalValue(text, type);
  return value === null ? null : { default: 'value', value };
}

export interface AddFieldForm {
  name: string;
  type: WorkingType;
  required: boolean;
  unique: boolean;
  calculated: boolean;
  formula: string;
  starts: string;
  /** Starts as today (a date) or now; only offered where the type can start so. */
  startsNow: boolean;
}

/** Only dates, times and timestamps can start as today or now. */
export function startsNowOffered(kind: FieldType['kind']): boolean {
  return kind === 'date' || kind === 'time' || kind === 'timestamp';
}

/** What `add_field` sends: a calculated field with its formula, or a typed one with its starting value. */
export function newFieldOf(form: AddFieldForm) {
  const field_type = toFieldType(form.type);
  const display_name = form.name.trim();
  if (form.calculated && form.formula.trim() !== '')
    return { display_name, field_type, required: false, unique: form.unique, formula: form.formula, default_value: null };
  const default_value = defaultToSend(form.startsNow && startsNowOffered(field_type.kind), form.starts, field_type);
  return { display_name, field_type, required: form.required, unique: form.unique, formula: null, default_value };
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

/** What the starting-value editor sends: today for a date or now for another type, a value, or nothing. */
export function defaultToSend(startsNow: boolean, text: string, type: FieldType): FieldDefault | null {
  if (startsNow) return type.kind === 'date' ? { default: 'today' } : { default: 'now' };
  return startingValue(text, type);
}

/** The words a field's row shows for what a new record starts with; empty for nothing. */
export function startsWords(t: Translate, field: Pick<FieldDef, 'default_value'> & { counts?: unknown }): string {
  if (field.counts) return t('numbering.startsAs');
  const d = field.default_value;
  if (!d) return '';
  if (d.default === 'today') return t('designer.starts.today');
  if (d.default === 'now') return t('designer.starts.now');
  if (d.default === 'expression') return t('designer.starts.value', { value: d.sql ?? '' });
  if (d.default === 'value') return t('designer.starts.value', { value: d.value.type === 'null' ? '' : String(d.value.value) });
  return '';
}
