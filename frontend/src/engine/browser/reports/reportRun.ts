// Running reports and queries in the in-browser engine: the records a report selects, its groups
// and totals, the crosstab (worked out in crosstabFigures) and the chart figures.
import type {
  ChartRun,
  CrosstabRun,
  FieldDef,
  Figure,
  FindInput,
  Group,
  QueryColumn,
  QueryInput,
  Report,
  RunReport,
  TableDef,
  Value,
} from '../../../wire/generated/commands';
import { collator, compareValues, NULL, valueText } from '../value/cellValues';
import type { EngineCore } from '../ground/engineCore';
import { criterionValues, foundRecords, type Read } from '../records/recordReading';
import { invalid, noSuchField, refuse, said } from '../value/refusals';
import { checkReport } from './reportCheck';
import { summaryFits } from './crosstabCheck';
import { crosstabFigures, levelsField } from './crosstabFigures';
import { summarise } from './summaries';
import { findOf } from '../designs/designShapes';
import { checkReportFindUsesNoVariable } from '../designs/variableDesigns';
import { answersFind, givenAnswers } from './reportAnswers';
import { checkColumnsReach, listedColumns } from './reportColumns';
import { findMatches } from '../records/findMatch';
import { checkFindOnTable } from '../designs/findCheck';
import { checkFindSight } from '../records/findRun';
import { checkReportSight } from './reportSight';

const MOST_CHART_VALUES = 40;

function distinct(values: Value[]): Value[] {
  const out: Value[] = [];
  for (const v of values) if (!out.some((o) => compareValues(o, v) === 0)) out.push(v);
  return out.sort(compareValues);
}

// A report that takes the records found in Browse (or that covers every record but was not told
// to) runs over the found set sent with it, or over every record when none is sent.
function settleRecords(report: Report, found: FindInput | null | undefined): Report {
  const takesFound = report.found_set || (report.records.records === 'all' && !report.every_record);
  if (!takesFound) return report;
  return { ...report, records: found ? { records: 'only', value: findOf(found) } : { records: 'all' } };
}

function reportFind(e: EngineCore, report: Report): FindInput | null {
  if (report.records.records === 'only') return report.records.value;
  if (report.records.records === 'saved') {
    const name = report.records.value;
    const t = e.table(report.table);
    const kept =
      t.finds.get(name) ??
      refuse(invalid(`this report covers the saved find '${name}', which is not in this database any more`, said('design.reportFindGone', { name })));
    checkReportFindUsesNoVariable(t, report);
    // A field the saved find searches by may since have gone, or be one the person does not see.
    checkFindOnTable(kept.find, e.visibleDef(t));
    return kept.find;
  }
  return null;
}

export function runReport(e: EngineCore, report: Report, found: FindInput | null | undefined, sent: Value[]): RunReport {
  const t = e.table(report.table);
  checkReportSight(e, report, false);
  const field = (ident: string) => t.def.fields.find((f) => f.ident === ident);
  const settled = settleRecords(report, found);
  if (settled.records.records === 'only') checkFindSight(e, t, settled.records.value);
  checkColumnsReach(e, report);
  // Fields the person may not see are not there for the run. The report is answered as it was
  // sent; it runs as the host keeps it.
  const checked = checkReport(settled, e.visibleDef(t));
  const layout = checked.layout;
  const base = reportFind(e, checked);
  const answers = givenAnswers(checked, sent);
  const asked = answersFind(checked, answers, e.visibleDef(t));
  const values = criterionValues(e, t.def.ident);
  const rows = foundRecords(e, t, base, report.sort).filter((r) => asked === null || findMatches(asked, r.record, values));
  let columns: string[] = t.def.fields.map((f) => f.ident);
  // Only a certificate's records are answered with their ids, to print one sheet each.
  let groups: Group[] = [
    {
      key: NULL,
      rows: rows.map((r) => columns.map((c) => r.record[c] ?? NULL)),
      count: rows.length,
      totals: [],
      ids: layout.layout === 'certificate' ? rows.map((r) => r.row.id) : [],
    },
  ];
  let columnFields: FieldDef[] | null = null;
  let totals: Figure[] = [];
  let cross: CrosstabRun | null = null;
  let chart: ChartRun | null = null;
  if (layout.layout === 'list') {
    const listed = listedColumns(e, t, layout.columns);
    columns = listed.map((c) => c.field.ident);
    columnFields = listed.map((c) => c.field);
    const figures = (sel: Read[]) =>
      layout.totals.map((tot) => ({
        field: tot.field,
        summary: tot.summary,
        value: summarise(
          tot.summary,
          sel.map((r) => r.record[tot.field] ?? NULL),
          field(tot.field),
        ),
      }));
    const toGroup = (key: Value, sel: Read[]): Group => ({
      key,
      rows: sel.map((r) => listed.map((c) => c.read(r))),
      count: sel.length,
      totals: figures(sel),
      ids: [],
    });
    const by = layout.group_by;
    groups = by
      ? distinct(rows.map((r) => r.record[by] ?? NULL)).map((k) =>
          toGroup(
            k,
            rows.filter((r) => compareValues(r.record[by] ?? NULL, k) === 0),
          ),
        )
      : [toGroup(NULL, rows)];
    totals = figures(rows);
  } else if (layout.layout === 'crosstab') {
    const fieldOf = (ident: string) => field(ident) ?? refuse(noSuchField(ident, t.def.display_name));
    const work = crosstabFigures(rows, fieldOf, layout);
    cross = work.run;
    columns = [layout.down, layout.across, layout.cell.field];
    const cellField = fieldOf(layout.cell.field);
    groups = [];
    return {
      report,
      columns,
      column_fields: [levelsField(work.down), levelsField(work.across), cellField],
      groups,
      total_rows: rows.length,
      listed_rows: rows.length,
      totals,
      crosstab: cross,
      chart,
      answers,
    };
  } else if (layout.layout === 'chart') {
    const label = field(layout.label) ?? refuse(noSuchField(layout.label, t.def.display_name));
    const cellField = field(layout.cell.field) ?? refuse(noSuchField(layout.cell.field, t.def.display_name));
    const labels = distinct(rows.map((r) => r.record[label.ident] ?? NULL));
    if (labels.length > MOST_CHART_VALUES) {
      refuse(
        invalid(
          `'${label.display_name}' has ${labels.length} different values, which is too many to chart \u2014 pick a field with a handful of values, or narrow the records`,
          said('design.chartTooManyValues', { field: label.display_name, count: String(labels.length) }),
        ),
      );
    }
    const figures = labels.map((l) =>
      summarise(
        layout.cell.summary,
        rows.filter((r) => compareValues(r.record[label.ident] ?? NULL, l) === 0).map((r) => r.record[cellField.ident] ?? NULL),
        cellField,
      ),
    );
    if (
      layout.kind === 'pie' &&
      figures.some((f) => (f.type === 'integer' || f.type === 'number' ? Number(f.value) < 0 : f.type === 'decimal' && f.value.startsWith('-')))
    ) {
      refuse(invalid('a pie cannot show a negative amount \u2014 draw this chart as bars instead', said('design.pieNegative')));
    }
    chart = {
      labels,
      figures,
      total: summarise(
        layout.cell.summary,
        rows.map((r) => r.record[cellField.ident] ?? NULL),
        cellField,
      ),
    };
    return {
      report,
      columns: [label.ident, cellField.ident],
      column_fields: [label, cellField],
      groups: [],
      total_rows: rows.length,
      listed_rows: rows.length,
      totals,
      crosstab: cross,
      chart,
      answers,
    };
  }
  return {
    report,
    columns,
    column_fields: columnFields ?? columns.map((c) => field(c)).filter((f) => f !== undefined),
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

/** Refuses a query its table cannot answer, first failure first, as the host does. */
export function checkQuery(q: QueryInput, table: TableDef): void {
  const fieldOf = (ident: string) => table.fields.find((f) => f.ident === ident) ?? refuse(noSuchField(ident, table.display_name));
  for (const g of q.group_by ?? []) fieldOf(g);
  if ((q.group_by ?? []).length === 0 && (q.summaries ?? []).length === 0) {
    refuse(
      invalid(
        'a query needs something to show \u2014 group by a field, or total one. For the records themselves, Browse already has them.',
        said('design.queryNothingToShow'),
      ),
    );
  }
  for (const s of q.summaries ?? []) {
    const f = fieldOf(s.field);
    if (!summaryFits(s.summary, f)) refuse(invalid(`'${f.display_name}' cannot be totalled that way`, said('design.cannotTotal', { field: f.display_name })));
  }
  if (q.find) checkFindOnTable(q.find, table);
}

export function runQuery(e: EngineCore, q: QueryInput) {
  const t = e.table(q.table);
  checkFindSight(e, t, q.find);
  checkQuery(q, e.visibleDef(t));
  const field = (ident: string) => t.def.fields.find((f) => f.ident === ident);
  const rows = foundRecords(e, t, q.find ? findOf(q.find) : null, undefined);
  const groupBy = q.group_by ?? [];
  const summaries = q.summaries ?? [];
  const columns: QueryColumn[] = [
    ...groupBy.map((g) => ({
      label: field(g)?.display_name ?? g,
      field_type: field(g)?.field_type ?? { kind: 'text' as const, max_len: null },
      summary: null,
    })),
    ...summaries.map((s) => ({
      label: s.label ?? field(s.field)?.display_name ?? s.field,
      // An average is a plain number, whatever it averages.
      field_type:
        s.summary === 'count'
          ? { kind: 'integer' as const }
          : s.summary === 'average'
            ? { kind: 'number' as const }
            : (field(s.field)?.field_type ?? { kind: 'number' as const }),
      summary: s.summary,
    })),
  ];
  const keyOf = (r: Read) => groupBy.map((g) => valueText(r.record[g] ?? NULL)).join('\u0000');
  const buckets = new Map<string, Read[]>();
  for (const r of rows) buckets.set(keyOf(r), [...(buckets.get(keyOf(r)) ?? []), r]);
  let out = [...buckets.values()].map((sel) => [
    ...groupBy.map((g) => sel[0]?.record[g] ?? NULL),
    ...summaries.map((s) =>
      summarise(
        s.summary,
        sel.map((r) => r.record[s.field] ?? NULL),
        field(s.field),
      ),
    ),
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
