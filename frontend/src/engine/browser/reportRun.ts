// Running reports and queries in the in-browser engine: the records a report selects, its groups
// and totals, and the simple crosstab and chart figures.
import type { ChartRun, CrosstabRun, FieldDef, Figure, FindInput, Group, QueryColumn, QueryInput, Report, RunReport, Value } from '../generated/commands';
import { collator, compareValues, NULL, valueText } from './cellValues';
import type { EngineCore } from './engineCore';
import { foundRecords, type Read } from './recordReading';
import { invalid, refuse, said } from './refusals';
import { summarise } from './summaries';
import { findOf } from './designShapes';

const MOST_CHART_VALUES = 40;

function distinct(values: Value[]): Value[] {
  const out: Value[] = [];
  for (const v of values) if (!out.some((o) => compareValues(o, v) === 0)) out.push(v);
  return out.sort(compareValues);
}

function reportFind(e: EngineCore, report: Report, found: FindInput | null | undefined): FindInput | null {
  if (found) return found;
  if (report.records.records === 'only') return report.records.value;
  if (report.records.records === 'saved') return e.table(report.table).finds.get(report.records.value)?.find ?? null;
  return null;
}

function crosstab(rows: Read[], field: (ident: string) => FieldDef | undefined, down: string, across: string, cellField: string, summary: Report['layout'] & { layout: 'crosstab' }): CrosstabRun {
  const acrossKeys = distinct(rows.map((r) => r.record[across] ?? NULL));
  const downKeys = distinct(rows.map((r) => r.record[down] ?? NULL));
  const cell = (sel: Read[]) => summarise(summary.cell.summary, sel.map((r) => r.record[cellField] ?? NULL), field(cellField));
  const same = (k: string, v: Value) => (r: Read) => compareValues(r.record[k] ?? NULL, v) === 0;
  return {
    across: acrossKeys,
    down: downKeys.map((key) => {
      const inRow = rows.filter(same(down, key));
      return { key, cells: acrossKeys.map((a) => cell(inRow.filter(same(across, a)))), total: cell(inRow) };
    }),
    column_totals: acrossKeys.map((a) => cell(rows.filter(same(across, a)))),
    grand_total: cell(rows),
    levels: null,
  };
}

export function runReport(e: EngineCore, report: Report, found: FindInput | null | undefined, answers: Value[]): RunReport {
  const t = e.table(report.table);
  const field = (ident: string) => t.def.fields.find((f) => f.ident === ident);
  const rows = foundRecords(e, t, reportFind(e, report, found), report.sort);
  const layout = report.layout;
  let columns: string[] = t.def.fields.map((f) => f.ident);
  let groups: Group[] = [{ key: NULL, rows: rows.map((r) => columns.map((c) => r.record[c] ?? NULL)), count: rows.length, totals: [], ids: rows.map((r) => r.row.id) }];
  let totals: Figure[] = [];
  let cross: CrosstabRun | null = null;
  let chart: ChartRun | null = null;
  if (layout.layout === 'list') {
    columns = layout.columns.map((c) => c.field);
    const figures = (sel: Read[]) => layout.totals.map((tot) => ({ field: tot.field, summary: tot.summary, value: summarise(tot.summary, sel.map((r) => r.record[tot.field] ?? NULL), field(tot.field)) }));
    const toGroup = (key: Value, sel: Read[]): Group => ({ key, rows: sel.map((r) => columns.map((c) => r.record[c] ?? NULL)), count: sel.length, totals: figures(sel), ids: sel.map((r) => r.row.id) });
    const by = layout.group_by;
    groups = by ? distinct(rows.map((r) => r.record[by] ?? NULL)).map((k) => toGroup(k, rows.filter((r) => compareValues(r.record[by] ?? NULL, k) === 0))) : [toGroup(NULL, rows)];
    totals = figures(rows);
  } else if (layout.layout === 'crosstab') {
    cross = crosstab(rows, field, layout.down, layout.across, layout.cell.field, layout);
  } else if (layout.layout === 'chart') {
    const labels = distinct(rows.map((r) => r.record[layout.label] ?? NULL));
    if (labels.length > MOST_CHART_VALUES) {
      const name = field(layout.label)?.display_name ?? layout.label;
      refuse(invalid(`a chart can show up to ${MOST_CHART_VALUES} different values of '${name}', and it has ${labels.length}`, said('chart.tooManyValues', { count: String(labels.length), field: name, max: String(MOST_CHART_VALUES) })));
    }
    const figures = labels.map((l) => summarise(layout.cell.summary, rows.filter((r) => compareValues(r.record[layout.label] ?? NULL, l) === 0).map((r) => r.record[layout.cell.field] ?? NULL), field(layout.cell.field)));
    chart = { labels, figures, total: summarise(layout.cell.summary, rows.map((r) => r.record[layout.cell.field] ?? NULL), field(layout.cell.field)) };
  }
  return {
    report,
    columns,
    column_fields: columns.map((c) => field(c)).filter((f) => f !== undefined),
    groups,
    total_rows: rows.length,
    listed_rows: rows.length,
    totals,
    crosstab: cross,
    chart,
    answers,
  };
}

const MOST_QUERY_ROWS = 10000;

export function runQuery(e: EngineCore, q: QueryInput) {
  const t = e.table(q.table);
  const field = (ident: string) => t.def.fields.find((f) => f.ident === ident);
  const rows = foundRecords(e, t, q.find ? findOf(q.find) : null, undefined);
  const groupBy = q.group_by ?? [];
  const summaries = q.summaries ?? [];
  const columns: QueryColumn[] = [
    ...groupBy.map((g) => ({ label: field(g)?.display_name ?? g, field_type: field(g)?.field_type ?? { kind: 'text' as const, max_len: null }, summary: null })),
    ...summaries.map((s) => ({ label: s.label ?? field(s.field)?.display_name ?? s.field, field_type: s.summary === 'count' ? { kind: 'integer' as const } : field(s.field)?.field_type ?? { kind: 'number' as const }, summary: s.summary })),
  ];
  const keyOf = (r: Read) => groupBy.map((g) => valueText(r.record[g] ?? NULL)).join('\u0000');
  const buckets = new Map<string, Read[]>();
  for (const r of rows) buckets.set(keyOf(r), [...(buckets.get(keyOf(r)) ?? []), r]);
  let out = [...buckets.values()].map((sel) => [
    ...groupBy.map((g) => sel[0]?.record[g] ?? NULL),
    ...summaries.map((s) => summarise(s.summary, sel.map((r) => r.record[s.field] ?? NULL), field(s.field))),
  ]);
  if (groupBy.length === 0 && out.length === 0) out = [summaries.map((s) => summarise(s.summary, [], field(s.field)))];
  out.sort((a, b) => {
    for (let i = 0; i < groupBy.length; i++) {
      const x = a[i] ?? NULL;
      const y = b[i] ?? NULL;
      const c = x.type === 'text' && y.type === 'text' ? collator.compare(x.value, y.value) : compareValues(x, y);
      if (c !== 0) return c;
    }
    return 0;
  });
  return { columns, rows: out.slice(0, MOST_QUERY_ROWS), truncated: out.length > MOST_QUERY_ROWS };
}
