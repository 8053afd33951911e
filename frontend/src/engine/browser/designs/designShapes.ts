// Designs as the in-browser engine keeps them: each sent design with the members it may leave out
// filled in the way the host fills them.
import type {
  Find,
  FindInput,
  Form,
  FormInput,
  Grid,
  GridInput,
  Item,
  ItemInput,
  Layout,
  LayoutInput,
  Macro,
  MacroInput,
  Query,
  QueryInput,
  Report,
  ReportInput,
  ReportRecords,
  Step,
  StepInput,
  Style,
  StyleInput,
  Total,
  TotalInput,
} from '../../../wire/generated/commands';

export function findOf(input: FindInput | null | undefined): Find {
  return { requests: (input?.requests ?? []).map((r) => ({ criteria: r.criteria ?? [], omit: r.omit ?? false })) };
}

export function stepOf(s: StepInput): Step {
  switch (s.step) {
    case 'show_form':
      return { step: 'show_form', form: s.form ?? null, grid: s.grid ?? null };
    case 'sort_by':
      return { step: 'sort_by', field: s.field, descending: s.descending ?? false };
    case 'export_records':
      return { step: 'export_records', web_page: s.web_page ?? null };
    case 'only_if':
      return { step: 'only_if', when: s.when, ...(s.variable_step ? { variable_step: stepOf(s.variable_step) } : {}) };
    case 'show_related':
      return { step: 'show_related', relationship: s.relationship, form: s.form ?? null };
    case 'run_macro_if':
      return { step: 'run_macro_if', when: s.when, then: s.then, otherwise: s.otherwise ?? null };
    case 'open_table':
      return { step: 'open_table', table: s.table, form: s.form ?? null, find: s.find ?? null, app: s.app ?? null };
    default:
      return s;
  }
}

function itemOf(i: ItemInput): Item {
  switch (i.item) {
    case 'field':
      return {
        item: 'field',
        field: i.field,
        at: i.at,
        label: i.label ?? null,
        label_at: i.label_at ?? 'above',
        style_name: i.style_name ?? null,
        via: i.via ?? null,
        read_only: i.read_only ?? false,
        label_width: i.label_width ?? 'third',
        ...(i.several ? { several: true } : {}),
      };
    case 'text':
      return {
        item: 'text',
        text: i.text,
        at: i.at,
        style: i.style ?? 'normal',
        style_name: i.style_name ?? null,
        ...(i.variable
          ? {
              variable: {
                ident: i.variable.ident,
                ...(i.variable.label != null ? { label: i.variable.label } : {}),
                label_at: i.variable.label_at ?? 'above',
                label_width: i.variable.label_width ?? 'third',
              },
            }
          : {}),
      };
    case 'box':
      return i;
    case 'related':
      return {
        item: 'related',
        relationship: i.relationship,
        columns: i.columns ?? [],
        at: i.at,
        sort: i.sort ? { field: i.sort.field, descending: i.sort.descending ?? false } : null,
        read_only: i.read_only ?? false,
      };
    case 'button':
      return { item: 'button', label: i.label, at: i.at, steps: (i.steps ?? []).map(stepOf) };
  }
}

export function formOf(f: FormInput): Form {
  return { name: f.name.trim(), width: f.width ?? 96, items: (f.items ?? []).map(itemOf), when_opened: f.when_opened ?? null, when_new: f.when_new ?? null };
}

export const gridOf = (g: GridInput): Grid => ({ name: g.name.trim(), columns: g.columns ?? [] });
export const macroOf = (m: MacroInput): Macro => ({ name: m.name.trim(), steps: (m.steps ?? []).map(stepOf), key: m.key ?? null });
export const styleOf = (s: StyleInput): Style => ({
  name: s.name.trim(),
  size_pt: s.size_pt,
  bold: s.bold ?? false,
  italic: s.italic ?? false,
  align: s.align ?? 'left',
  color: s.color ?? '#000000',
});

export const totalOf = (t: TotalInput): Total => ({ field: t.field, summary: t.summary, label: t.label ?? null, shade: t.shade ?? null });

function layoutOf(l: LayoutInput): Layout {
  switch (l.layout) {
    case 'list':
      return {
        layout: 'list',
        columns: l.columns.map((c) => ({ via: c.via ?? null, field: c.field, heading: c.heading ?? null, width: c.width ?? 1 })),
        group_by: l.group_by ?? null,
        totals: (l.totals ?? []).map(totalOf),
      };
    case 'certificate':
      return { layout: 'certificate', form: formOf(l.form) };
    case 'labels':
      return {
        layout: 'labels',
        text: l.text,
        sheet: { ...l.sheet, gap_x_mm: l.sheet.gap_x_mm ?? 0, gap_y_mm: l.sheet.gap_y_mm ?? 0, order: l.sheet.order ?? 'across' },
      };
    case 'letter':
      return l;
    case 'crosstab':
      return {
        layout: 'crosstab',
        down: l.down,
        across: l.across,
        cell: totalOf(l.cell),
        down_inner: l.down_inner ?? [],
        across_inner: l.across_inner ?? [],
        subtotals: l.subtotals ?? true,
        more: (l.more ?? []).map(totalOf),
        side_by_side: l.side_by_side ?? false,
        last_columns: l.last_columns ?? null,
        row_totals: l.row_totals ?? null,
        average_label: l.average_label ?? null,
        shade_total_rows: l.shade_total_rows ?? null,
      };
    case 'chart':
      return { layout: 'chart', kind: l.kind, label: l.label, cell: totalOf(l.cell) };
  }
}

function recordsOf(r: ReportInput['records']): ReportRecords {
  if (!r || r.records === 'all') return { records: 'all' };
  if (r.records === 'saved') return r;
  return { records: 'only', value: findOf(r.value) };
}

export function reportOf(r: ReportInput): Report {
  return {
    name: r.name.trim(),
    table: r.table,
    title: r.title ?? null,
    page: { paper: r.page?.paper ?? 'a4', orientation: r.page?.orientation ?? 'portrait', margin_mm: r.page?.margin_mm ?? 15 },
    layout: layoutOf(r.layout),
    records: recordsOf(r.records),
    found_set: r.found_set ?? false,
    every_record: r.every_record ?? false,
    sort: (r.sort ?? []).map((s) => ({ field: s.field, descending: s.descending ?? false })),
    parameters: r.parameters ?? [],
    text_pt: r.text_pt ?? null,
    web_template: r.web_template ?? null,
    // Where its web page was last saved is read with a report but never written back, as on the host.
  };
}

export function queryOf(q: QueryInput): Query {
  return {
    table: q.table,
    group_by: q.group_by ?? [],
    summaries: (q.summaries ?? []).map(totalOf),
    find: q.find ? findOf(q.find) : null,
    sort: (q.sort ?? []).map((s) => ({ field: s.field, descending: s.descending ?? false })),
  };
}
