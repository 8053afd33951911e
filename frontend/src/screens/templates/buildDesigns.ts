// The steps of a template's build that save the designs read from its tables: finds, grids, reports and
// worksheets, each under the name given to it.
import type { FindInput, QueryInput, ReportInput } from '../../wire/generated/commands';
import type { TemplateReport } from './template';
import type { Building } from './building';
import type { GivenNames } from './givenNames';
import type { NamedTable, TemplateNameMap } from './nameMap';
import { criterionFromWhere } from './templateItems';

export async function saveFinds(b: Building, given: GivenNames): Promise<void> {
  const { client, names } = b;
  for (const find of b.template.finds ?? []) {
    const def = names.def(find.table);
    const name = given.of('find', find.table, find.name);
    const body: FindInput = find.exact
      ? names.find(def, find.exact)
      : { requests: [{ omit: false, criteria: find.where.map((w) => criterionFromWhere(b.tableOf(find.table), w)) }] };
    await client.saveFind(def.ident, name, body);
    b.undoing(name, () => client.deleteFind(def.ident, name));
  }
}

export async function saveGrids(b: Building, given: GivenNames): Promise<void> {
  const { client, names } = b;
  for (const grid of b.template.grids ?? []) {
    const def = names.def(grid.table);
    const name = given.of('grid', grid.table, grid.name);
    await client.saveGrid(def.ident, {
      name,
      columns: grid.columns.map((c) => ({ field: names.field(def, c.field), ...(c.width ? { width: c.width } : {}) })),
    });
    b.undoing(name, () => client.deleteGrid(def.ident, name));
  }
}

/** The reports, through the engine's reports; a pinned one is pinned once saved. */
export async function saveReports(b: Building, given: GivenNames): Promise<void> {
  for (const report of b.template.reports ?? []) {
    const name = given.of('report', '', report.name);
    await b.client.saveReport(reportBody(b, given, report, name), report.folder ?? null);
    b.undoing(name, () => b.client.deleteReport(name));
    if (report.pin) await b.client.pinReport(name);
  }
}

/** A report as the template writes it out in full, or a list of the columns it names. */
function reportBody(b: Building, given: GivenNames, report: TemplateReport, name: string): ReportInput {
  const { names } = b;
  const def = names.def(report.table);
  const findName = (find: string) => given.of('find', report.table, find);
  if (report.exact) {
    const body: ReportInput = { ...names.report({ ...report.exact, table: report.table }), name };
    if (body.records?.records === 'saved') body.records = { records: 'saved', value: findName(body.records.value) };
    return body;
  }
  return {
    name,
    table: def.ident,
    title: null,
    page: { paper: 'a4', orientation: 'portrait', margin_mm: 15 },
    layout: {
      layout: 'list',
      columns: report.columns.map((c) => ({ via: null, field: names.field(def, c), heading: null, width: 1 })),
      group_by: report.groupBy ? names.field(def, report.groupBy) : null,
      totals: (report.totals ?? []).map(([f, summary]) => ({ field: names.field(def, f), summary, label: null })),
    },
    records: report.records ? { records: 'saved', value: findName(report.records) } : { records: 'all' },
    sort: sortOf(def, names, report.sort ?? []),
    parameters: [],
  };
}

/** The worksheets; a pinned one is pinned once saved. */
export async function saveQueries(b: Building, given: GivenNames): Promise<void> {
  const { client, names } = b;
  for (const query of b.template.queries ?? []) {
    const def = names.def(query.table);
    const name = given.of('query', '', query.name);
    const body: QueryInput = query.exact
      ? names.query({ ...query.exact, table: query.table })
      : {
          table: def.ident,
          group_by: query.groupBy.map((g) => names.field(def, g)),
          summaries: query.summaries.map(([f, summary]) => ({ field: names.field(def, f), summary, label: null })),
          find: null,
          sort: [],
        };
    await client.saveQuery(name, body);
    b.undoing(name, () => client.deleteQuery(name));
    if (query.pin) await client.pinQuery(name);
  }
}

function sortOf(def: NamedTable, names: TemplateNameMap, sort: (string | boolean)[]): { field: string; descending: boolean }[] {
  const out: { field: string; descending: boolean }[] = [];
  for (const part of sort) {
    if (typeof part === 'string') out.push({ field: names.field(def, part), descending: false });
    else if (part && out.length > 0) out[out.length - 1]!.descending = true;
  }
  return out;
}
