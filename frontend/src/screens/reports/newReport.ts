// A new report of each kind as the reports screen starts it: its page, its layout and its starter wording.
import type { FieldDef } from '../../wire/protocol';
import type { Layout, Page, Report } from '../../wire/generated/commands';
import type { Translate } from '../../i18n';
import { labelPresets } from './paper';

export type ReportKind = Layout['layout'];

export const reportKinds: ReportKind[] = ['list', 'certificate', 'labels', 'letter', 'crosstab', 'chart'];

export const reportKindKeys = [
  ...reportKinds.map((k) => `reports.kindNames.${k}`),
  'reports.aList',
  'reports.aCertificate',
  'reports.aSheetOfLabels',
  'reports.aLetter',
  'reports.aCrosstab',
  'reports.aChart',
];

/** The offer of each kind in the new-report list. */
export const kindOffers: Record<ReportKind, string> = {
  list: 'reports.aList',
  certificate: 'reports.aCertificate',
  labels: 'reports.aSheetOfLabels',
  letter: 'reports.aLetter',
  crosstab: 'reports.aCrosstab',
  chart: 'reports.aChart',
};

function pageFor(kind: ReportKind): Page {
  if (kind === 'labels') return { paper: labelPresets[0]!.paper, orientation: 'portrait', margin_mm: 0 };
  if (kind === 'letter') return { paper: 'a4', orientation: 'portrait', margin_mm: 25 };
  if (kind === 'certificate') return { paper: 'a4', orientation: 'landscape', margin_mm: 15 };
  return { paper: 'a4', orientation: 'portrait', margin_mm: 15 };
}

/**
 * How few values a field is likely to hold, lowest first, judged from its kind alone: a yes/no field has two,
 * a field with one choice from a list a handful; a table's first field usually names each record, so it sits
 * behind the other texts; unique and counted fields have a value per record, and long texts are never grouped.
 */
function fewValuesRank(field: FieldDef, index: number): number | null {
  const kind = field.field_type.kind;
  if (kind === 'memo') return null;
  if (field.unique || field.counts) return 9;
  if (kind === 'boolean') return 0;
  if (field.rules?.some((r) => r.rule === 'one_of' && !r.several)) return 1;
  if (kind === 'text') return index === 0 ? 4 : 2;
  if (kind === 'date') return 3;
  if (kind === 'integer') return 5;
  return 6;
}

/** The fields a new crosstab or chart moves on to when its run is refused for too many values, the likeliest to hold few
 * values first (table order among equals). */
export function fewValuesFirst(fields: readonly FieldDef[]): string[] {
  return fields
    .map((field, index) => ({ field, rank: fewValuesRank(field, index), index }))
    .filter((f): f is { field: FieldDef; rank: number; index: number } => f.rank !== null)
    .sort((a, b) => a.rank - b.rank || a.index - b.index)
    .map((f) => f.field.ident);
}

function layoutFor(kind: ReportKind, name: string, fields: readonly FieldDef[], t: Translate, sideBySide: boolean): Layout {
  const f1 = fields[0]?.ident ?? '';
  const brace = (ident: string) => `{${ident}}`;
  // A crosstab crosses the two fields likeliest to hold few values (`fewValuesFirst`), as a person
  // would, never a field that names each record; a chart starts on the first field. When a run is
  // refused for too many values, the store moves on along the same order.
  const few = fewValuesFirst(fields);
  const down = few[0] ?? f1;
  const across = few.find((f) => f !== down) ?? fields.find((f) => f.ident !== down)?.ident ?? down;
  switch (kind) {
    case 'list':
      return { layout: 'list', columns: fields.slice(0, 4).map((f) => ({ via: null, field: f.ident, heading: null, width: 2 })), group_by: null, totals: [] };
    case 'certificate':
      return {
        layout: 'certificate',
        form: {
          name,
          width: 120,
          items: [
            { item: 'text', text: name, at: { x: 10, y: 12, w: 100, h: 8 }, style: 'heading', style_name: null },
            {
              item: 'text',
              text: fields.length > 0 ? t('reports.starter.certify', { field: brace(f1) }) : t('reports.starter.certifyNobody'),
              at: { x: 10, y: 26, w: 100, h: 6 },
              style: 'normal',
              style_name: null,
            },
          ],
          when_opened: null,
          when_new: null,
        },
      };
    case 'labels':
      return {
        layout: 'labels',
        text: fields
          .slice(0, 3)
          .map((f) => brace(f.ident))
          .join('\n'),
        sheet: { ...labelPresets[0]!.sheet, order: 'across' },
      };
    case 'letter': {
      const dear = fields.length > 0 ? t('reports.starter.dear', { field: brace(f1) }) : t('reports.starter.dearReader');
      return { layout: 'letter', text: `${dear}\n\n\n\n${t('reports.starter.sincerely')}\n` };
    }
    case 'crosstab':
      return {
        layout: 'crosstab',
        down,
        across,
        cell: { field: down, summary: 'count', label: null, shade: null },
        down_inner: [],
        across_inner: [],
        subtotals: true,
        more: [],
        side_by_side: sideBySide,
        last_columns: null,
        row_totals: null,
        average_label: null,
        shade_total_rows: null,
      };
    case 'chart':
      return { layout: 'chart', kind: 'bar', label: f1, cell: { field: f1, summary: 'count', label: null, shade: null } };
  }
}

/** Whether a table has two fields a crosstab can cross; a crosstab of one field is none. */
export function crossable(fields: readonly FieldDef[]): boolean {
  return fewValuesFirst(fields).length >= 2;
}

/** A new report on a table: it covers what Browse has found, asks nothing and has no text size. */
export function newReport(name: string, kind: ReportKind, table: string, fields: readonly FieldDef[], t: Translate, hostBefore171 = false): Report {
  return {
    name,
    table,
    title: null,
    page: pageFor(kind),
    layout: layoutFor(kind, name, fields, t, !hostBefore171),
    records: { records: 'all' },
    found_set: true,
    every_record: false,
    sort: [],
    parameters: [],
    text_pt: null,
    web_template: null,
  };
}
