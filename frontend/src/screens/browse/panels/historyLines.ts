// A record's change history as sentences a person reads, and as the CSV file the history panel saves.
import type { FieldDef, HistoryEntry, Value } from '../../../wire/protocol';
import type { Translate } from '../../../i18n';
import { showValue } from '../../../values/show';
import { intl, storedMoment, whenText } from '../../../ui/when';
import { regionOf, type Locales } from '../../../values/locale';

/** A stored time as a long date (day, full month name, year), or the text itself when it does not read. */
export function longDate(at: string, language: string): string {
  const moment = storedMoment(at) ?? (/^\d{4}-\d{2}-\d{2}$/.test(at.trim()) ? storedMoment(`${at.trim()} 12:00:00`) : null);
  return moment ? intl(language, { day: 'numeric', month: 'long', year: 'numeric' }, moment) : at;
}

/** The label of an entry's field: its name now, the name the engine kept, or the mark of a removed field. */
export function fieldLabel(entry: HistoryEntry, fields: FieldDef[], t: Translate): string {
  if (!entry.field) return '';
  const field = fields.find((f) => f.ident === entry.field);
  return field?.display_name ?? entry.field_name ?? t('history.removedField');
}

function valueText(value: Value, field: FieldDef | undefined, t: Translate, language: Locales): string {
  return showValue(value, language, { yes: t('grid.yes'), no: t('grid.no') }, field?.field_type ?? null, field?.shown ?? null).text;
}

/**
 * The sentences of a history, newest first: one per changed field, and one per whole record added,
 * deleted or put back (the entries of one such act share kind, time and person and are told once).
 */
export function historyLines(entries: HistoryEntry[], fields: FieldDef[], t: Translate, language: Locales, now: Date = new Date()): string[] {
  const lines: string[] = [];
  const times = regionOf(language).times;
  for (let i = 0; i < entries.length; i++) {
    const e = entries[i]!;
    const when = whenText(e.at, t, times, now);
    if (e.kind !== 'changed') {
      while (i + 1 < entries.length && entries[i + 1]!.kind === e.kind && entries[i + 1]!.at === e.at && entries[i + 1]!.by === e.by) i++;
      lines.push(t(`history.${e.kind}`, { name: e.by, when }));
      continue;
    }
    const current = e.field ? fields.find((f) => f.ident === e.field) : undefined;
    const field = fieldLabel(e, fields, t);
    const old = valueText(e.old, current, t, language);
    const now_ = valueText(e.new, current, t, language);
    if (e.old.type === 'null') lines.push(t('history.filledIn', { name: e.by, field, new: now_, when }));
    else if (e.new.type === 'null') lines.push(t('history.cleared', { name: e.by, field, old, when }));
    else lines.push(t('history.changed', { name: e.by, field, old, new: now_, when }));
  }
  return lines;
}

/** A number in its shortest decimal form, without an exponent. */
function plainNumber(n: number): string {
  const shortest = String(n);
  if (!/e/i.test(shortest)) return shortest;
  const fixed = n.toFixed(10);
  if (/e/i.test(fixed)) return BigInt(Math.trunc(n)).toString();
  return fixed.replace(/0+$/, '').replace(/\.$/, '');
}

/** A text that a spreadsheet would take for a formula gets an apostrophe in front. */
function safeCsvText(text: string): string {
  if (/^[=@\t\r]/.test(text)) return `'${text}`;
  if (/^[+-]/.test(text) && !/^[0-9.]+$/.test(text.slice(1))) return `'${text}`;
  return text;
}

/** The text a value has in the history CSV. */
export function csvValue(value: Value): string {
  switch (value.type) {
    case 'null':
      return '';
    case 'text':
      return safeCsvText(value.value);
    case 'integer':
      return String(value.value);
    case 'number':
      return plainNumber(value.value);
    case 'boolean':
      return value.value ? 'true' : 'false';
    default:
      return value.value;
  }
}

function csvCell(text: string): string {
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/** The history as a CSV document: a byte-order mark, a header row, one row per entry, CR LF after every row. */
export function historyCsv(entries: HistoryEntry[], fields: FieldDef[], t: Translate): string {
  const header = ['when', 'who', 'what', 'field', 'from', 'to'].map((k) => t(`history.csv.${k}`));
  const rows = [header];
  for (const e of entries) {
    rows.push([e.at, e.by, t(`history.kind.${e.kind}`), fieldLabel(e, fields, t), csvValue(e.old), csvValue(e.new)]);
  }
  return `\uFEFF${rows.map((r) => r.map(csvCell).join(',')).join('\r\n')}\r\n`;
}

/** The name the history CSV is offered under. */
export function historyFileName(table: string, id: unknown): string {
  return `history-${table}-${String(id)}.csv`;
}

/** The message keys this file builds from parts. */
export const historyKeys = [
  ...['added', 'deleted', 'restored'].map((k) => `history.${k}`),
  ...['when', 'who', 'what', 'field', 'from', 'to'].map((k) => `history.csv.${k}`),
  ...['added', 'changed', 'deleted', 'restored'].map((k) => `history.kind.${k}`),
];
