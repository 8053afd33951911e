// Edits of a report design, each a pure step from one report to the next; an edit the limits refuse
// gives the same report back, so nothing is marked changed.
import type { FieldDef } from '../../wire/protocol';
import type { LabelSheet, Layout, Parameter, Report, Summary, Total } from '../../wire/generated/commands';
import { labelPresets, type PresetKey } from './paper';

export const limits = { questions: 6, levels: 4, cellTotals: 8, lastColumns: 40, sheetMost: 50, headingMost: 60 };

type Of<K extends Layout['layout']> = Extract<Layout, { layout: K }>;

/** Applies an edit to the layout when it is of that kind; otherwise the report is unchanged. */
function onLayout<K extends Layout['layout']>(kind: K, edit: (layout: Of<K>) => Of<K> | null) {
  return (report: Report): Report => {
    if (report.layout.layout !== kind) return report;
    const next = edit(report.layout as Of<K>);
    return next ? { ...report, layout: next } : report;
  };
}

const clampWhole = (n: number, low: number, high: number) => Math.min(high, Math.max(low, Math.round(Number.isFinite(n) ? n : low)));

function moved<T>(list: readonly T[], i: number, step: number): T[] | null {
  const j = i + step;
  if (i < 0 || i >= list.length || j < 0 || j >= list.length) return null;
  const next = [...list];
  [next[i], next[j]] = [next[j]!, next[i]!];
  return next;
}

/** The summaries a field allows as a list total: count always, sums for numbers, least and greatest but for long text. */
export function summariesFor(field: FieldDef | null | undefined): Summary[] {
  const kind = field?.field_type.kind;
  const numeric = kind === 'integer' || kind === 'number' || kind === 'decimal';
  const out: Summary[] = ['count'];
  if (numeric) out.push('sum', 'average');
  if (kind !== 'memo') out.push('least', 'greatest');
  return out;
}

export const edits = {
  addColumn: (field: string, via: string | null = null) =>
    onLayout('list', (l) =>
      l.columns.some((c) => c.field === field && c.via === via) ? null : { ...l, columns: [...l.columns, { via, field, heading: null, width: 2 }] },
    ),
  removeColumn: (i: number) => onLayout('list', (l) => (i in l.columns ? { ...l, columns: l.columns.filter((_, at) => at !== i) } : null)),
  moveColumn: (i: number, step: number) =>
    onLayout('list', (l) => {
      const next = moved(l.columns, i, step);
      return next ? { ...l, columns: next } : null;
    }),
  setHeading: (i: number, text: string) =>
    onLayout('list', (l) =>
      i in l.columns ? { ...l, columns: l.columns.map((c, at) => (at === i ? { ...c, heading: text.trim() === '' ? null : text } : c)) } : null,
    ),
  setWidth: (i: number, width: number) =>
    onLayout('list', (l) => (i in l.columns ? { ...l, columns: l.columns.map((c, at) => (at === i ? { ...c, width: clampWhole(width, 1, 12) } : c)) } : null)),
  setGroupBy: (field: string | null) => onLayout('list', (l) => ({ ...l, group_by: field })),
  addTotal: (field: string, summary: Summary) =>
    onLayout('list', (l) =>
      l.totals.some((t) => t.field === field && t.summary === summary) ? null : { ...l, totals: [...l.totals, { field, summary, label: null, shade: null }] },
    ),
  removeTotal: (i: number) => onLayout('list', (l) => (i in l.totals ? { ...l, totals: l.totals.filter((_, at) => at !== i) } : null)),
  setWording:
    (text: string) =>
    (report: Report): Report =>
      report.layout.layout === 'labels' || report.layout.layout === 'letter' ? { ...report, layout: { ...report.layout, text } } : report,
  setSheet: (values: Partial<LabelSheet>) =>
    onLayout('labels', (l) => {
      const sheet = { ...l.sheet, ...values };
      sheet.columns = clampWhole(sheet.columns, 1, limits.sheetMost);
      sheet.rows = clampWhole(sheet.rows, 1, limits.sheetMost);
      for (const k of ['label_w_mm', 'label_h_mm', 'margin_top_mm', 'margin_left_mm', 'gap_x_mm', 'gap_y_mm'] as const) {
        sheet[k] = Math.max(0, Number.isFinite(sheet[k]) ? sheet[k] : 0);
      }
      return { ...l, sheet };
    }),
  applyLabelPreset:
    (key: PresetKey) =>
    (report: Report): Report => {
      const preset = labelPresets.find((p) => p.key === key);
      if (!preset || report.layout.layout !== 'labels') return report;
      return {
        ...report,
        page: { ...report.page, paper: preset.paper },
        layout: { ...report.layout, sheet: { ...preset.sheet, order: report.layout.sheet.order } },
      };
    },
  setTextSize:
    (points: number | null) =>
    (report: Report): Report =>
      report.layout.layout === 'certificate' && points !== null ? report : { ...report, text_pt: points },
  setChart: (values: Partial<{ kind: Of<'chart'>['kind']; label: string; field: string; summary: Summary }>) =>
    onLayout('chart', (l) => ({
      ...l,
      kind: values.kind ?? l.kind,
      label: values.label ?? l.label,
      cell: { ...l.cell, field: values.field ?? l.cell.field, summary: values.summary ?? l.cell.summary },
    })),
  addLevel: (side: 'down' | 'across', field: string) =>
    onLayout('crosstab', (l) => {
      const levels = side === 'down' ? [l.down, ...l.down_inner] : [l.across, ...l.across_inner];
      if (levels.length >= limits.levels || crosstabFields(l).includes(field)) return null;
      return side === 'down' ? { ...l, down_inner: [...l.down_inner, field] } : { ...l, across_inner: [...l.across_inner, field] };
    }),
  removeLevel: (side: 'down' | 'across', i: number) =>
    onLayout('crosstab', (l) => {
      const levels = side === 'down' ? [l.down, ...l.down_inner] : [l.across, ...l.across_inner];
      if (levels.length <= 1 || !(i in levels)) return null;
      return withLevels(
        l,
        side,
        levels.filter((_, at) => at !== i),
      );
    }),
  moveLevel: (side: 'down' | 'across', i: number, step: number) =>
    onLayout('crosstab', (l) => {
      const next = moved(side === 'down' ? [l.down, ...l.down_inner] : [l.across, ...l.across_inner], i, step);
      return next ? withLevels(l, side, next) : null;
    }),
  setLevel: (side: 'down' | 'across', i: number, field: string) =>
    onLayout('crosstab', (l) => {
      const levels = side === 'down' ? [l.down, ...l.down_inner] : [l.across, ...l.across_inner];
      if (!(i in levels) || (levels[i] !== field && crosstabFields(l).includes(field))) return null;
      return withLevels(
        l,
        side,
        levels.map((f, at) => (at === i ? field : f)),
      );
    }),
  setSubtotals: (on: boolean) => onLayout('crosstab', (l) => ({ ...l, subtotals: on })),
  setCellTotal: (i: number, values: Partial<Total>) =>
    onLayout('crosstab', (l) => {
      const label =
        values.label === undefined ? undefined : values.label === null || values.label.trim() === '' ? null : values.label.slice(0, limits.headingMost);
      const change = (t: Total): Total => ({ ...t, ...values, ...(label !== undefined ? { label } : {}) });
      if (i === 0) return { ...l, cell: change(l.cell) };
      const more = l.more ?? [];
      return i - 1 in more ? { ...l, more: more.map((t, at) => (at === i - 1 ? change(t) : t)) } : null;
    }),
  addCellTotal: (total: Total) =>
    onLayout('crosstab', (l) => ((l.more?.length ?? 0) + 1 >= limits.cellTotals ? null : { ...l, more: [...(l.more ?? []), total] })),
  removeCellTotal: (i: number) =>
    onLayout('crosstab', (l) => {
      const all = [l.cell, ...(l.more ?? [])];
      if (all.length <= 1 || !(i in all)) return null;
      const left = all.filter((_, at) => at !== i);
      return { ...l, cell: left[0]!, more: left.slice(1) };
    }),
  moveCellTotal: (i: number, step: number) =>
    onLayout('crosstab', (l) => {
      const next = moved([l.cell, ...(l.more ?? [])], i, step);
      return next ? { ...l, cell: next[0]!, more: next.slice(1) } : null;
    }),
  /** The heading of the average column: blank (or only spaces) is none, a long one is cut at 60. */
  setAverageLabel: (text: string) => onLayout('crosstab', (l) => ({ ...l, average_label: text.trim() === '' ? null : text.slice(0, limits.headingMost) })),
  setLastColumns: (n: number | null) =>
    onLayout('crosstab', (l) => {
      if (n === null) return { ...l, last_columns: null };
      return Number.isInteger(n) && n >= 1 && n <= limits.lastColumns ? { ...l, last_columns: n } : null;
    }),
  setSideBySide: (on: boolean) => onLayout('crosstab', (l) => ({ ...l, side_by_side: on })),
  addParameter:
    (fields: readonly FieldDef[]) =>
    (report: Report): Report => {
      const first = fields[0];
      if (!first || report.parameters.length >= limits.questions) return report;
      return { ...report, parameters: [...report.parameters, { ask: first.display_name, field: first.ident, test: 'is' }] };
    },
  removeParameter:
    (i: number) =>
    (report: Report): Report =>
      i in report.parameters ? { ...report, parameters: report.parameters.filter((_, at) => at !== i) } : report,
  setParameter:
    (i: number, values: Partial<Parameter>) =>
    (report: Report): Report =>
      i in report.parameters ? { ...report, parameters: report.parameters.map((p, at) => (at === i ? { ...p, ...values } : p)) } : report,
  coverEverything:
    () =>
    (report: Report): Report => ({ ...report, records: { records: 'all' }, found_set: false, every_record: true }),
  coverBrowse:
    () =>
    (report: Report): Report => ({ ...report, records: { records: 'all' }, found_set: true, every_record: false }),
  coverOnly:
    (find: unknown) =>
    (report: Report): Report => ({ ...report, records: { records: 'only', value: structuredClone(find) as never }, found_set: false, every_record: false }),
  coverSaved:
    (name: string) =>
    (report: Report): Report => ({ ...report, records: { records: 'saved', value: name }, found_set: false, every_record: false }),
};

function crosstabFields(l: Of<'crosstab'>): string[] {
  return [l.down, ...l.down_inner, l.across, ...l.across_inner];
}

function withLevels(l: Of<'crosstab'>, side: 'down' | 'across', levels: string[]): Of<'crosstab'> {
  return side === 'down' ? { ...l, down: levels[0]!, down_inner: levels.slice(1) } : { ...l, across: levels[0]!, across_inner: levels.slice(1) };
}

/** Whether a report covers what Browse has found. */
export function coversBrowse(report: Pick<Report, 'found_set' | 'records' | 'every_record'>): boolean {
  return report.found_set === true || (report.records.records === 'all' && report.every_record !== true);
}

/** The fields a design names directly that its table no longer has, in the order named. */
export function goneFields(report: Report, fields: readonly FieldDef[]): string[] {
  const known = new Set(fields.map((f) => f.ident));
  const l = report.layout;
  const named: string[] = [...report.parameters.map((p) => p.field), ...report.sort.map((s) => s.field)];
  if (l.layout === 'list')
    named.push(...l.columns.filter((c) => !c.via).map((c) => c.field), ...(l.group_by ? [l.group_by] : []), ...l.totals.map((t) => t.field));
  else if (l.layout === 'crosstab') named.push(l.down, ...l.down_inner, l.across, ...l.across_inner, l.cell.field, ...(l.more ?? []).map((t) => t.field));
  else if (l.layout === 'chart') named.push(l.label, l.cell.field);
  else if (l.layout === 'certificate') named.push(...l.form.items.flatMap((i) => (i.item === 'field' && !i.via ? [i.field] : [])));
  return [...new Set(named.filter((f) => f !== '' && !known.has(f)))];
}
