// The texts of report sheets in the page's language: values, group headings, totals, the header lines.
import type { FieldDef, Value } from '../../wire/protocol';
import type { Report, RunReport } from '../../wire/generated/commands';
import { language, t, type Translate } from '../../i18n';
import { regionOf, valueRegion } from '../../values/locale';
import { formatWhole } from '../../values/numbers';
import { figureText, valueText, type Words } from '../webpage/exportWebPage';

export function sheetWords(translate: Translate = t): Words {
  return { translate, locale: valueRegion(), lang: language.current, date: '' };
}

/** A value as its field shows it; empty for no value (letters and labels merge blanks as nothing). */
export function plainText(value: Value | null | undefined, field: FieldDef | null, words: Words): string {
  if (!value || value.type === 'null') return '';
  return valueText(value, words, field);
}

export function cellText(value: Value | null | undefined, field: FieldDef | null, words: Words): string {
  return valueText(value ?? null, words, field);
}

/** A total's label: the layout's own when asked for, else the summary wording with the field's name. */
export function totalLabel(figure: { field: string; summary: string }, fields: readonly FieldDef[], words: Words, own: string | null = null): string {
  if (own) return own;
  const field = fields.find((f) => f.ident === figure.field);
  return words.translate(`reports.summaryOf.${figure.summary}`, { field: field?.display_name ?? figure.field });
}

export function totalText(figure: { field: string; summary: string; value: Value | null }, fields: readonly FieldDef[], words: Words): string {
  return figureText(figure, [...fields], words);
}

/** The page title: the report's heading, else its name. */
export function titleOf(report: Pick<Report, 'title' | 'name'>): string {
  return report.title || report.name;
}

/** The questions line: each question's text and its answer, "everything" for a blank or a gone field. */
export function questionsLine(ran: RunReport, fields: readonly FieldDef[], words: Words): string {
  return ran.report.parameters
    .map((p, i) => {
      const answer = ran.answers[i];
      const field = fields.find((f) => f.ident === p.field) ?? null;
      const text = !answer || answer.type === 'null' || !field ? words.translate('reports.anyAnswer') : cellText(answer, field, words);
      return `${p.ask}: ${text}`;
    })
    .join(' · ');
}

export function groupHeading(key: Value | null, field: FieldDef, words: Words): string {
  if (!key || key.type === 'null') return words.translate('reports.noValue', { field: field.display_name });
  const value = key.type === 'integer' ? formatWhole(key.value, regionOf(words.locale).numbers, false) : cellText(key, field, words);
  return words.translate('reports.groupHeading', { field: field.display_name, value });
}

/** Figures read as numbers: integers (text too), numbers, decimals; anything else is 0. */
export function figureNumber(value: Value | null | undefined): number {
  if (!value) return 0;
  if (value.type === 'integer' || value.type === 'number') return Number(value.value);
  if (value.type === 'decimal') return Number.parseFloat(String(value.value)) || 0;
  return 0;
}

export const sheetTextKeys = [
  'reports.anyAnswer',
  'reports.records',
  'reports.nothingToPrint',
  'reports.inGroup',
  'reports.pageOf',
  'reports.labelsCut',
  'reports.noneKey',
];
