// Turning a report run into a web page, and saving it through the web-page service.
import type { FieldDef, FieldType, Value } from '../../engine/protocol';
import { webPagesApi, type WebPagesAdapter } from '../../app/adapters';
import { language, t, listSeparator, type Translate } from '../../i18n';
import { showValue } from '../../values/show';
import { showNumberAsCurrency } from '../../values/currency';
import { formatNumber, formatWhole } from '../../values/numbers';
import { linkKinds } from '../links/linkKinds.svelte';
import { openableAddress, recordLinkInValue } from '../links/openable';
import { asWebPageRefusal, WebPageRefusalError } from './refusals';
import { memoryWebPages } from './memoryWebPages';

export type Shade = 'yellow' | 'green' | 'blue' | 'grey';

export interface Cell {
  text: string;
  link: string | null;
  span: number;
  shade?: Shade;
  starts_group?: boolean;
  lines?: { text: string; shade?: Shade }[];
}

export type Part =
  | { part: 'heading'; text: string }
  | { part: 'paragraph'; text: string }
  | { part: 'table'; head: Cell[]; rows: { kind: 'record' | 'group' | 'total'; cells: Cell[] }[]; numeric: boolean[] }
  | { part: 'block'; kind: 'label' | 'letter' | 'certificate'; parts: Part[] }
  | { part: 'field'; name: string; value: Cell };

export interface WebPage {
  title: string;
  fields: string[];
  records: Cell[][];
  parts: Part[];
  date: string;
  count: number;
  lang: string;
}

/** The members of a report run and its definition that the page's export reads. */
export interface RunColumn {
  ident: string;
  field?: FieldDef | null;
  heading?: string | null;
  via?: string | null;
}

export interface RunTotal {
  field: string;
  summary: string;
  label?: string | null;
  value: Value | null;
}

export interface RunGroup {
  key?: Value | null;
  rows: { values: Value[] }[];
  totals?: RunTotal[];
}

export interface ReportRun {
  report: { name: string; title?: string | null; layout: { layout: string; group_by?: string | null; text?: string | null } };
  columns: RunColumn[];
  groups: RunGroup[];
  totals?: RunTotal[];
  total_rows: number;
  listed_rows?: number;
  chart?: { label_field: string; label?: string | null; summary: string; points: { label: Value | null; figure: Value | null }[]; total: Value | null } | null;
}

export interface Words {
  translate: Translate;
  locale: string;
  lang: string;
  date: string;
}

const shades: Record<Shade, string> = { yellow: '#fef9c3', green: '#dcfce7', blue: '#dbeafe', grey: '#e2e8f0' };

export function shadeColours(shade: Shade): string {
  return shades[shade];
}

export function shadeStyle(shade: Shade): string {
  return `background-color: ${shades[shade]}; print-color-adjust: exact; -webkit-print-color-adjust: exact;`;
}

export function isNumericField(field: FieldDef | null | undefined): boolean {
  const kind = field?.field_type.kind;
  return kind === 'integer' || kind === 'number' || kind === 'decimal';
}

export function suggestedWebPageName(report: { name: string; title?: string | null }): string {
  const base = (report.title || report.name).replace(/[\\/:*?"<>|]+/g, ' ').trim();
  return `${base === '' ? 'report' : base}.html`;
}

function fieldOf(run: ReportRun, fields: FieldDef[], i: number): FieldDef | null {
  const column = run.columns[i];
  return column?.field ?? fields.find((f) => f.ident === column?.ident) ?? null;
}

function valueText(value: Value | null, words: Words, field: FieldDef | null): string {
  if (!value || value.type === 'null') return '—';
  const yesNo = { yes: words.translate('grid.yes'), no: words.translate('grid.no') };
  return showValue(value, words.locale, yesNo, field?.field_type ?? null, field?.shown ?? null).text;
}

function cellOf(value: Value | null, words: Words, field: FieldDef | null): Cell {
  const text = valueText(value, words, field);
  let link: string | null = null;
  if (value) {
    link = openableAddress(value, linkKinds.openable);
    if (!link && value.type === 'text' && recordLinkInValue(value)) link = value.value.trim();
  }
  return { text, link, span: 1 };
}

/** Field braces filled from a row: {ident} of a known field becomes its value text. */
export function fillFieldBraces(text: string, fields: FieldDef[], valueOf: (ident: string) => Value | null, textOf: (value: Value | null, field: FieldDef) => string): string {
  return text.replace(/\{([A-Za-z0-9_]+)\}/g, (whole, ident: string) => {
    const field = fields.find((f) => f.ident === ident);
    return field ? textOf(valueOf(ident), field) : whole;
  });
}

function figureText(total: RunTotal, fields: FieldDef[], words: Words): string {
  const value = total.value;
  if (total.summary === 'count') {
    return value?.type === 'integer' ? formatWhole(value.value, words.locale) : '';
  }
  const field = fields.find((f) => f.ident === total.field) ?? null;
  if (value && field) {
    const money = showNumberAsCurrency(value, field.field_type as FieldType, words.locale);
    if (money) return money;
  }
  return value ? valueText(value, words, field) : '';
}

function totalRow(total: RunTotal, run: ReportRun, fields: FieldDef[], words: Words) {
  const field = fields.find((f) => f.ident === total.field);
  const label = total.label || words.translate(`reports.summaryOf.${total.summary}`, { field: field?.display_name ?? total.field });
  const figure = figureText(total, fields, words);
  const cells: Cell[] = run.columns.map(() => ({ text: '', link: null, span: 1 }));
  const at = run.columns.findIndex((c) => c.ident === total.field);
  if (at > 0) {
    cells[0] = { text: label, link: null, span: 1 };
    cells[at] = { text: figure, link: null, span: 1 };
  } else if (cells.length > 0) cells[0] = { text: `${label}: ${figure}`, link: null, span: 1 };
  return { kind: 'total' as const, cells };
}

export function webPageOfRun(run: ReportRun, fields: FieldDef[], words: Words): WebPage {
  const rows = run.groups.flatMap((g) => g.rows);
  const page: WebPage = {
    title: run.report.title || run.report.name,
    count: run.total_rows,
    fields: run.columns.map((c, i) => fieldOf(run, fields, i)?.display_name ?? c.ident),
    records: rows.map((r) => r.values.map((v, i) => cellOf(v, words, fieldOf(run, fields, i)))),
    parts: [],
    date: words.date,
    lang: words.lang,
  };
  const layout = run.report.layout;
  if (layout.layout === 'list') {
    const head = run.columns.map((c, i) => {
      const name = fieldOf(run, fields, i)?.display_name ?? c.ident;
      const text = c.heading || (c.via ? words.translate('reports.viaHeading', { via: c.via, field: name }) : name);
      return { text, link: null, span: 1 };
    });
    const groupField = layout.group_by ? fields.find((f) => f.ident === layout.group_by) : null;
    const body: { kind: 'record' | 'group' | 'total'; cells: Cell[] }[] = [];
    for (const group of run.groups) {
      if (groupField) {
        const key = group.key ?? null;
        const text =
          !key || key.type === 'null'
            ? words.translate('reports.noValue', { field: groupField.display_name })
            : words.translate('reports.groupHeading', {
                field: groupField.display_name,
                value: key.type === 'integer' ? formatWhole(key.value, words.locale, false) : valueText(key, words, groupField),
              });
        body.push({ kind: 'group', cells: [{ text, link: null, span: Math.max(1, run.columns.length) }] });
      }
      for (const row of group.rows) body.push({ kind: 'record', cells: row.values.map((v, i) => cellOf(v, words, fieldOf(run, fields, i))) });
      if (groupField) for (const total of group.totals ?? []) body.push(totalRow(total, run, fields, words));
    }
    for (const total of run.totals ?? []) body.push(totalRow(total, run, fields, words));
    page.parts.push({ part: 'table', head, rows: body, numeric: run.columns.map((_, i) => isNumericField(fieldOf(run, fields, i))) });
  } else if (layout.layout === 'labels' || layout.layout === 'letter') {
    for (const row of rows) {
      const valueOf = (ident: string) => row.values[run.columns.findIndex((c) => c.ident === ident)] ?? null;
      const text = fillFieldBraces(layout.text ?? '', fields, valueOf, (v, f) => valueText(v, words, f));
      page.parts.push({ part: 'block', kind: layout.layout === 'labels' ? 'label' : 'letter', parts: [{ part: 'paragraph', text }] });
    }
  } else if (layout.layout === 'chart' && run.chart) {
    const chart = run.chart;
    const field = fields.find((f) => f.ident === chart.label_field) ?? null;
    const fieldName = field?.display_name ?? chart.label_field;
    const figureName = chart.label || words.translate(`reports.summaryOf.${chart.summary}`, { field: fieldName });
    const figure = (value: Value | null) => figureText({ field: chart.label_field, summary: chart.summary, value }, fields, words);
    page.parts.push({
      part: 'table',
      head: [{ text: fieldName, link: null, span: 1 }, { text: figureName, link: null, span: 1 }],
      rows: [
        ...chart.points.map((p) => ({
          kind: 'record' as const,
          cells: [
            { text: !p.label || p.label.type === 'null' ? words.translate('reports.noValue', { field: fieldName }) : valueText(p.label, words, field), link: null, span: 1 },
            { text: figure(p.figure), link: null, span: 1 },
          ],
        })),
        { kind: 'total' as const, cells: [{ text: words.translate('reports.rowTotal'), link: null, span: 1 }, { text: figure(chart.total), link: null, span: 1 }] },
      ],
      numeric: [false, true],
    });
  }
  const listed = run.listed_rows ?? rows.length;
  if (listed < run.total_rows) {
    page.parts.push({
      part: 'paragraph',
      text: words.translate('reports.truncated', { listed: formatNumber(listed, words.locale), total: formatNumber(run.total_rows, words.locale) }),
    });
  }
  return page;
}

export function webPageForExport(run: ReportRun, fields: FieldDef[], now: Date = new Date()): WebPage {
  const date = new Intl.DateTimeFormat(language.current, { dateStyle: 'medium' }).format(now);
  return webPageOfRun(run, fields, { translate: t, locale: language.current, lang: language.current, date });
}

export function webPageService(): WebPagesAdapter {
  return webPagesApi(memoryWebPages);
}

/** Saves a report run as a web page, asking for a path or a template when this computer has not chosen one. */
export async function exportWebPage(
  run: ReportRun,
  fields: FieldDef[],
  options: { to?: string | null; suggested?: string | null; template?: string | null },
): Promise<{ path: string; template: string | null } | null> {
  const service = webPageService();
  const page = webPageForExport(run, fields);
  const report = run.report.name;
  let target = options.to ?? (await service.choose(options.suggested ?? suggestedWebPageName(run.report), report));
  if (!target) return null;
  let template = options.template?.trim() ? options.template.trim() : null;
  for (let attempt = 0; attempt < 3; attempt++) {
    try {
      const saved = await service.save(page, template, target, report);
      return { path: saved.path, template };
    } catch (failure) {
      const refusal = asWebPageRefusal(failure);
      if (!refusal) throw failure;
      if (refusal.refused === 'not_chosen') {
        const picked = await service.choose(target, report);
        if (!picked) return null;
        target = picked;
      } else if (refusal.refused === 'template_not_chosen') {
        const picked = await service.chooseTemplate(report, template);
        if (!picked) return null;
        template = picked;
      } else throw new WebPageRefusalError(refusal);
    }
  }
  return null;
}

export { listSeparator };

export const reportTextKeys = [
  'reports.viaHeading',
  'reports.noValue',
  'reports.groupHeading',
  'reports.rowTotal',
  'reports.truncated',
  ...['count', 'sum', 'average', 'least', 'greatest'].map((s) => `reports.summaryOf.${s}`),
];
