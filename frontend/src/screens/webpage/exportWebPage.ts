// Turning a report run into a web page, and saving it through the web-page service.
import type { FieldDef, FieldType, Value } from '../../wire/protocol';
import { madeOnce, type WebPagesAdapter } from '../../engine/host';
import { language, t, listSeparator, type Translate } from '../../i18n';
import { regionOf, valueRegion, type Locales } from '../../values/locale';
import { showValue } from '../../values/show';
import { showNumberAsCurrency } from '../../values/currency';
import { formatNumber, formatWhole } from '../../values/numbers';
import { localDateText } from '../../values/dates';
import type { DateShapeSetting } from '../../values/dateShape.svelte';
import { linkKinds } from '../links/linkKinds.svelte';
import { openableAddress, recordLinkInValue } from '../links/openable';
import { asWebPageRefusal, WebPageRefusalError } from './saveRefusals';
import { memoryWebPages } from './memoryWebPages';
import type { CrosstabLayout, CrosstabRun, LayoutTotal, Shade } from '../../engine/crosstabRun';
import { crosstabAverageLabel, crosstabOfRun, type CrosstabTexts, type CrosstabView } from './crosstabView';
import { crosstabParts } from './crosstabPage';
import { mergeText } from './mergeText';
import type { Cell, GridHead, GridRow, Part } from './pageParts';

export type { LayoutTotal, Shade };

export type { Cell, GridHead, GridRow, Part } from './pageParts';

export interface WebPage {
  title: string;
  fields: string[];
  records: Cell[][];
  parts: Part[];
  date: string;
  count: number;
  lang: string;
}

/** A summary figure of a run: a group's or the whole run's total. */
export interface RunFigure {
  field: string;
  summary: string;
  value: Value | null;
}

/** The items of a certificate's form that a web page shows; the other kinds are left out. */
export type CertificateItem =
  | { item: 'text'; text: string; style?: string; at: { x: number; y: number } }
  | { item: 'field'; field: string; via?: string | null; label?: string | null; at: { x: number; y: number } }
  | { item: string; at?: { x: number; y: number } };

/** The report layouts as the engine answers them, with the members a web page reads. */
export type RunLayout =
  | { layout: 'list'; columns: { field: string; via?: string | null; heading?: string | null }[]; group_by?: string | null; totals?: LayoutTotal[] }
  | { layout: 'labels' | 'letter'; text: string }
  | { layout: 'certificate'; form: { items: CertificateItem[] } }
  | { layout: 'chart'; label: string; cell: LayoutTotal }
  | CrosstabLayout;

export interface RunGroup {
  key: Value | null;
  rows: Value[][];
  totals?: RunFigure[];
  ids?: number[];
}

/** A report run as `run_report` answers it: field idents and fields by column position, rows of values. */
export interface ReportRun {
  report: { name: string; title?: string | null; layout: RunLayout };
  columns: string[];
  column_fields?: FieldDef[];
  groups: RunGroup[];
  totals?: RunFigure[];
  total_rows: number;
  listed_rows?: number;
  chart?: { labels: Value[]; figures: Value[]; total: Value | null } | null;
  crosstab?: CrosstabRun | null;
}

/** Reads a certificate's related fields for the n-th record of the run, and may give the certificate's own form. */
export interface CertificateReader {
  form?: { items: CertificateItem[] } | null;
  related(item: { field: string; via: string }, id: number): { value: Value | null; field: FieldDef | null } | null;
}

export interface Words {
  translate: Translate;
  /** The locales values are written in: one for every kind, or the region of each. */
  locale: Locales;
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
  return run.column_fields?.[i] ?? fields.find((f) => f.ident === run.columns[i]) ?? null;
}

function valueIn(run: ReportRun, row: Value[], ident: string): Value | null {
  const at = run.columns.indexOf(ident);
  return at < 0 ? null : (row[at] ?? null);
}

/** The label the layout gives a figure of that field and summary, if any. */
function labelOf(figure: RunFigure, totals: LayoutTotal[]): string | null {
  return totals.find((t) => t.field === figure.field && t.summary === figure.summary)?.label ?? null;
}

export function valueText(value: Value | null, words: Words, field: FieldDef | null, dates?: DateShapeSetting): string {
  if (!value || value.type === 'null') return '—';
  const yesNo = { yes: words.translate('grid.yes'), no: words.translate('grid.no') };
  return showValue(value, words.locale, yesNo, field?.field_type ?? null, field?.shown ?? null, dates).text;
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
export function fillFieldBraces(
  text: string,
  fields: FieldDef[],
  valueOf: (ident: string) => Value | null,
  textOf: (value: Value | null, field: FieldDef) => string,
): string {
  const byIdent = new Map(fields.map((f) => [f.ident, f]));
  return mergeText(
    text,
    (ident) => byIdent.has(ident),
    (ident) => textOf(valueOf(ident), byIdent.get(ident)!),
  );
}

/** A total's figure: a count with grouping, a currency decimal as money, else as its field shows it. */
export function figureText(total: RunFigure, fields: FieldDef[], words: Words): string {
  const value = total.value;
  if (total.summary === 'count') {
    return value?.type === 'integer' ? formatWhole(value.value, regionOf(words.locale).numbers) : '';
  }
  const field = fields.find((f) => f.ident === total.field) ?? null;
  if (value && field) {
    const money = showNumberAsCurrency(value, field.field_type as FieldType, regionOf(words.locale).money);
    if (money) return money;
  }
  return value ? valueText(value, words, field) : '';
}

function totalRow(total: RunFigure, run: ReportRun, fields: FieldDef[], words: Words, layoutTotals: LayoutTotal[]) {
  const field = fields.find((f) => f.ident === total.field);
  const label = labelOf(total, layoutTotals) || words.translate(`reports.summaryOf.${total.summary}`, { field: field?.display_name ?? total.field });
  const figure = figureText(total, fields, words);
  const cells: Cell[] = run.columns.map(() => ({ text: '', link: null, span: 1 }));
  const at = run.columns.indexOf(total.field);
  if (at > 0) {
    cells[0] = { text: label, link: null, span: 1 };
    cells[at] = { text: figure, link: null, span: 1 };
  } else if (cells.length > 0) cells[0] = { text: `${label}: ${figure}`, link: null, span: 1 };
  return { kind: 'total' as const, cells };
}

export function webPageOfRun(run: ReportRun, fields: FieldDef[], words: Words, reader: CertificateReader | null = null): WebPage {
  const rows = run.groups.flatMap((g) => g.rows);
  const page: WebPage = {
    title: run.report.title || run.report.name,
    count: run.total_rows,
    fields: run.columns.map((ident, i) => fieldOf(run, fields, i)?.display_name ?? ident),
    records: rows.map((row) => row.map((v, i) => cellOf(v, words, fieldOf(run, fields, i)))),
    parts: [],
    date: words.date,
    lang: words.lang,
  };
  const layout = run.report.layout;
  if (layout.layout === 'list') {
    const head = run.columns.map((ident, i) => {
      const column = layout.columns[i];
      const name = fieldOf(run, fields, i)?.display_name ?? ident;
      const text = column?.heading || (column?.via ? words.translate('reports.viaHeading', { via: column.via, field: name }) : name);
      return { text, link: null, span: 1 };
    });
    const totals = layout.totals ?? [];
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
                value: key.type === 'integer' ? formatWhole(key.value, regionOf(words.locale).numbers, false) : valueText(key, words, groupField),
              });
        body.push({ kind: 'group', cells: [{ text, link: null, span: Math.max(1, run.columns.length) }] });
      }
      for (const row of group.rows) body.push({ kind: 'record', cells: row.map((v, i) => cellOf(v, words, fieldOf(run, fields, i))) });
      if (groupField) for (const total of group.totals ?? []) body.push(totalRow(total, run, fields, words, totals));
    }
    for (const total of run.totals ?? []) body.push(totalRow(total, run, fields, words, totals));
    page.parts.push({ part: 'table', head, rows: body, numeric: run.columns.map((_, i) => isNumericField(fieldOf(run, fields, i))) });
  } else if (layout.layout === 'labels' || layout.layout === 'letter') {
    for (const row of rows) {
      const text = fillFieldBraces(
        layout.text ?? '',
        fields,
        (ident) => valueIn(run, row, ident),
        (v, f) => valueText(v, words, f),
      );
      page.parts.push({ part: 'block', kind: layout.layout === 'labels' ? 'label' : 'letter', parts: [{ part: 'paragraph', text }] });
    }
  } else if (layout.layout === 'certificate') {
    page.parts.push(...certificateBlocks(run, fields, words, reader, layout.form));
  } else if (layout.layout === 'crosstab') {
    const view = crosstabOfRun(run);
    if (view) page.parts.push(...crosstabParts(view, crosstabTexts(view, fields, words), words.translate, words.translate('host.listSeparator')));
  } else if (layout.layout === 'chart' && run.chart) {
    const chart = run.chart;
    const field = fields.find((f) => f.ident === layout.label) ?? null;
    const fieldName = field?.display_name ?? layout.label;
    const cell = layout.cell;
    const cellField = fields.find((f) => f.ident === cell.field);
    const figureName = cell.label || words.translate(`reports.summaryOf.${cell.summary}`, { field: cellField?.display_name ?? cell.field });
    const figure = (value: Value | null) => figureText({ field: cell.field, summary: cell.summary, value }, fields, words);
    page.parts.push({
      part: 'table',
      head: [
        { text: fieldName, link: null, span: 1 },
        { text: figureName, link: null, span: 1 },
      ],
      rows: [
        ...chart.labels.map((label, i) => ({
          kind: 'record' as const,
          cells: [
            {
              text: !label || label.type === 'null' ? words.translate('reports.noValue', { field: fieldName }) : valueText(label, words, field),
              link: null,
              span: 1,
            },
            { text: figure(chart.figures[i] ?? null), link: null, span: 1 },
          ],
        })),
        {
          kind: 'total' as const,
          cells: [
            { text: words.translate('reports.rowTotal'), link: null, span: 1 },
            { text: figure(chart.total), link: null, span: 1 },
          ],
        },
      ],
      numeric: [false, true],
    });
  }
  const listed = run.listed_rows ?? rows.length;
  if (listed < run.total_rows) {
    page.parts.push({
      part: 'paragraph',
      text: words.translate('reports.truncated', {
        listed: formatNumber(listed, regionOf(words.locale).numbers),
        total: formatNumber(run.total_rows, regionOf(words.locale).numbers),
      }),
    });
  }
  return page;
}

/** A crosstab key as its field shows it in the cells, whole numbers with the region's digit groups too. */
export function keyText(key: Value, words: Words, field: FieldDef | null): string {
  return valueText(key, words, field);
}

/** The words of a crosstab on a web page: empty keys and subtotals named by their field. */
export function crosstabTexts(view: CrosstabView, fields: FieldDef[], words: Words): CrosstabTexts {
  const t = words.translate;
  const empty = (v: Value | null): v is null => !v || v.type === 'null';
  return {
    locale: words.locale,
    key: (v, f) => (empty(v) ? t('reports.noValue', { field: f?.display_name ?? '' }) : keyText(v, words, f)),
    subtotal: (v, f) => {
      if (empty(v)) return t('reports.subtotalForNone', { field: f?.display_name ?? '' });
      if (v.type === 'text') return t('reports.subtotalFor', { value: keyText(v, words, f) });
      return t('reports.subtotalForField', { field: f?.display_name ?? '', value: keyText(v, words, f) });
    },
    total: () => t('reports.rowTotal'),
    average: () => crosstabAverageLabel(view, t),
    totalFigure: (value, total) => figureText({ field: total.ident, summary: total.summary, value }, total.field ? [total.field, ...fields] : fields, words),
  };
}

/** One certificate block per record: its form's texts and fields, top to bottom, then left to right. */
function certificateBlocks(
  run: ReportRun,
  fields: FieldDef[],
  words: Words,
  reader: CertificateReader | null,
  layoutForm: { items: CertificateItem[] },
): Part[] {
  const items = [...((reader?.form ?? layoutForm).items ?? [])].sort((a, b) => (a.at?.y ?? 0) - (b.at?.y ?? 0) || (a.at?.x ?? 0) - (b.at?.x ?? 0));
  const ids = run.groups.flatMap((g) => g.ids ?? []);
  return run.groups
    .flatMap((g) => g.rows)
    .map((row, n) => {
      const parts: Part[] = [];
      for (const item of items) {
        if (item.item === 'text' && 'text' in item) {
          const text = fillFieldBraces(
            item.text,
            fields,
            (ident) => valueIn(run, row, ident),
            (v, f) => valueText(v, words, f),
          );
          parts.push({ part: !item.style || item.style === 'normal' ? 'paragraph' : 'heading', text });
        } else if (item.item === 'field' && 'field' in item) {
          let value: Value | null;
          let field: FieldDef | null;
          if (item.via) {
            const id = ids[n];
            const read = reader && id !== undefined ? reader.related({ field: item.field, via: item.via }, id) : null;
            if (!read) continue;
            ({ value, field } = read);
          } else {
            value = valueIn(run, row, item.field);
            field = fields.find((f) => f.ident === item.field) ?? null;
          }
          parts.push({ part: 'field', name: item.label || field?.display_name || item.field, value: cellOf(value, words, field) });
        }
      }
      return { part: 'block' as const, kind: 'certificate' as const, parts };
    });
}

export function webPageForExport(run: ReportRun, fields: FieldDef[], reader: CertificateReader | null = null, now: Date = new Date()): WebPage {
  const date = valueText(
    { type: 'date', value: localDateText(now) },
    { translate: t, locale: valueRegion(), lang: language.current, date: '' },
    null,
    'language',
  );
  return webPageOfRun(run, fields, { translate: t, locale: valueRegion(), lang: language.current, date }, reader);
}

export function webPageService(): WebPagesAdapter {
  return madeOnce('webPages', memoryWebPages);
}

/** Saves a report run as a web page, asking for a path or a template when this computer has not chosen one. */
export async function exportWebPage(
  run: ReportRun,
  fields: FieldDef[],
  options: {
    to?: string | null;
    suggested?: string | null;
    template?: string | null;
    /**
     * The run as it stands once the file is chosen, which the person may take a while to do: the records may
     * have been run again meanwhile, for a role that shows fewer. Null saves nothing.
     */
    fresh?: () => Promise<{ run: ReportRun; fields: FieldDef[] } | null>;
  },
  reader: CertificateReader | null = null,
): Promise<{ path: string; template: string | null } | null> {
  const service = webPageService();
  const report = run.report.name;
  let target = options.to ?? (await service.choose(options.suggested ?? suggestedWebPageName(run.report), report));
  if (!target) return null;
  const now = options.fresh ? await options.fresh() : { run, fields };
  if (!now) return null;
  const page = webPageForExport(now.run, now.fields, reader);
  let template = options.template?.trim() ? options.template.trim() : null;
  for (let attempt = 0; attempt < 3; attempt++) {
    try {
      const saved = await service.save(page, template, target, report);
      return { path: saved.path, template };
    } catch (failure) {
      const refusal = asWebPageRefusal(failure);
      if (!refusal) throw failure;
      const asking = refusal.refused === 'not_chosen' || refusal.refused === 'template_not_chosen';
      // The last attempt is spent: asking for another file now would lead nowhere.
      if (asking && attempt === 2) return null;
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
  'reports.cellKey',
  ...['count', 'sum', 'average', 'least', 'greatest'].map((s) => `reports.summaryOf.${s}`),
];
