// The in-browser engine's design commands: finds, forms, grids, variables, macros, reports,
// queries, pins, styles, relationships and apps, each kept by name with its time stamps.
import type { FindInput, Related, Relationship, Value } from '../generated/commands';
import { answer, done, type EngineCore } from './engineCore';
import type { Handlers } from './handlerTypes';
import { findOf, formOf, gridOf, macroOf, queryOf, reportOf, styleOf } from './designShapes';
import { runQuery, runReport } from './reportRun';
import { checkCrosstab, tidyCrosstab } from './crosstabCheck';
import { collator } from './cellValues';
import { conflict, invalid, notFound, refuse, said } from './refusals';
import { FIXED_STAMP, type Stamped } from './state';

type Named = { name: string };

function needsName(name: string, what: string, key: string): string {
  const trimmed = name.trim();
  if (trimmed === '') refuse(invalid(`a ${what} needs a name`, said(key)));
  return trimmed;
}

/** Keeps a design under its name; `renameFrom` moves the one of that name, keeping its first stamp. */
function keep<T>(map: Map<string, Stamped<T>>, name: string, renameFrom: string | null | undefined, design: T, what: string): Stamped<T> {
  const from = renameFrom?.trim() || name;
  const earlier = map.get(from);
  if (from !== name && map.has(name)) refuse(conflict(`a ${what} named '${name}' already exists`, said('design.nameTaken', { name })));
  if (from !== name) map.delete(from);
  const kept: Stamped<T> = { design, created_at: earlier?.created_at ?? FIXED_STAMP, updated_at: FIXED_STAMP };
  map.set(name, kept);
  return kept;
}

function drop<T>(map: Map<string, T>, name: string, what: string): void {
  if (!map.delete(name)) refuse(notFound(`${what} '${name}'`, said('design.noSuchDesign', { name })));
}

const byName = <T extends Named>(list: T[]) => [...list].sort((a, b) => collator.compare(a.name, b.name));

function related(e: EngineCore, r: Relationship): Related {
  const from = e.state.tables.get(r.from.table);
  const to = e.state.tables.get(r.to.table);
  const names = (t: typeof from, fields: string[]) => fields.map((f) => (f === '_id' ? 'Record number' : (t?.def.fields.find((x) => x.ident === f)?.display_name ?? f)));
  const unique = (t: typeof from, fields: string[]) => fields.length === 1 && (fields[0] === '_id' || !!t?.def.fields.find((x) => x.ident === fields[0])?.unique);
  return {
    ...r,
    from_table_name: from?.def.display_name ?? r.from.table,
    to_table_name: to?.def.display_name ?? r.to.table,
    from_field_names: names(from, r.from.fields),
    to_field_names: names(to, r.to.fields),
    to_many: unique(to, r.to.fields) ? 'one' : 'several',
    from_many: unique(from, r.from.fields) ? 'one' : 'several',
  };
}

function variableIdent(name: string): string {
  return '_var_' + name.toLowerCase().replace(/[^a-z0-9]+/g, '_');
}

export const designHandlers = {
  list_finds: (e, a) => answer('finds', byName([...e.table(a.table).finds.entries()].map(([name, s]) => ({ name, find: findOf(s.find), created_at: s.created_at })))),
  save_find: (e, a) => {
    const t = e.table(a.table);
    const name = needsName(a.name, 'find', 'design.findNeedsName');
    const from = a.rename_from?.trim() || name;
    const earlier = t.finds.get(from);
    if (from !== name) t.finds.delete(from);
    t.finds.set(name, { find: findOf(a.find), created_at: earlier?.created_at ?? FIXED_STAMP });
    return done();
  },
  delete_find: (e, a) => {
    drop(e.table(a.table).finds, a.name, 'find');
    return done();
  },
  find_usage: (e, a) => {
    const t = e.table(a.table);
    const forms = [...t.forms.values()].filter((f) => JSON.stringify(f.design).includes(`"run_find","name":"${a.name}"`)).map((f) => f.design.name);
    const macros = [...t.macros.values()].filter((m) => m.design.steps.some((s) => s.step === 'run_find' && s.name === a.name)).map((m) => m.design.name);
    const reports = [...e.state.reports.values()].filter((r) => r.design.table === t.def.ident && r.design.records.records === 'saved' && r.design.records.value === a.name).map((r) => r.design.name);
    return answer('find_usage', { reports, forms, macros });
  },
  list_forms: (e, a) => answer('forms', [...e.table(a.table).forms.values()].map((s) => ({ form: s.design, created_at: s.created_at, updated_at: s.updated_at }))),
  save_form: (e, a) => {
    const t = e.table(a.table);
    const form = formOf({ ...a.form, name: needsName(a.form.name, 'form', 'design.formNeedsName') });
    return answer('form', keep(t.forms, form.name, a.rename_from, form, 'form').design);
  },
  delete_form: (e, a) => {
    drop(e.table(a.table).forms, a.name, 'form');
    return done();
  },
  list_grids: (e, a) => answer('grids', [...e.table(a.table).grids.values()].map((s) => ({ grid: s.design, created_at: s.created_at, updated_at: s.updated_at }))),
  save_grid: (e, a) => {
    const t = e.table(a.table);
    const grid = gridOf({ ...a.grid, name: needsName(a.grid.name, 'grid', 'design.gridNeedsName') });
    grid.columns.forEach((c) => e.field(t, c.field));
    return answer('grid', keep(t.grids, grid.name, a.rename_from, grid, 'grid').design);
  },
  delete_grid: (e, a) => {
    const t = e.table(a.table);
    drop(t.grids, a.name, 'grid');
    return answer('grid_deleted', { steps: 0 });
  },
  list_variables: (e, a) => answer('variables', [...e.table(a.table).variables]),
  save_variable: (e, a) => {
    const t = e.table(a.table);
    const name = needsName(a.name, 'variable', 'variable.needsName');
    const ident = a.ident ?? variableIdent(name);
    const variable = { ident, name, field_type: a.field_type.kind === 'text' ? { kind: 'text' as const, max_len: a.field_type.max_len ?? null } : (a.field_type as never), ...(a.starts ? { starts: a.starts } : {}) };
    t.variables = [...t.variables.filter((v) => v.ident !== ident), variable];
    return answer('variable', variable);
  },
  delete_variable: (e, a) => {
    const t = e.table(a.table);
    t.variables = t.variables.filter((v) => v.ident !== a.ident);
    return done();
  },
  variable_usage: (e, a) => {
    const t = e.table(a.table);
    const uses = (x: unknown) => JSON.stringify(x).includes(a.ident);
    return answer('variable_usage', {
      forms: [...t.forms.values()].filter((f) => uses(f.design)).map((f) => f.design.name),
      buttons: [],
      macros: [...t.macros.values()].filter((m) => uses(m.design)).map((m) => m.design.name),
      finds: [...t.finds.entries()].filter(([, f]) => uses(f.find)).map(([n]) => n),
    });
  },
  list_macros: (e, a) => answer('macros', [...e.table(a.table).macros.values()].map((s) => ({ macro: s.design, created_at: s.created_at, updated_at: s.updated_at }))),
  save_macro: (e, a) => {
    const t = e.table(a.table);
    const macro = macroOf({ ...a.macro, name: needsName(a.macro.name, 'macro', 'design.macroNeedsName') });
    return answer('macro', keep(t.macros, macro.name, a.rename_from, macro, 'macro').design);
  },
  delete_macro: (e, a) => {
    drop(e.table(a.table).macros, a.name, 'macro');
    return done();
  },
  macro_usage: (e, a) => {
    const t = e.table(a.table);
    const runs = (x: unknown) => JSON.stringify(x).includes(`"name":"${a.name}"`) || JSON.stringify(x).includes(`"then":"${a.name}"`);
    return answer('macro_usage', {
      forms: [...t.forms.values()].filter((f) => runs(f.design)).map((f) => f.design.name),
      macros: [...t.macros.values()].filter((m) => m.design.name !== a.name && runs(m.design)).map((m) => m.design.name),
    });
  },
  list_reports: (e) =>
    answer('reports', [...e.state.reports.values()].filter((r) => e.state.tables.has(r.design.table) && e.rights(r.design.table).read).map((r) => ({ report: r.design, folder: r.folder, created_at: r.created_at, updated_at: r.updated_at }))),
  save_report: (e, a) => {
    const report = reportOf({ ...a.report, name: needsName(a.report.name, 'report', 'design.reportNeedsName') });
    const table = e.table(report.table);
    if (report.layout.layout === 'crosstab') {
      report.layout = tidyCrosstab(report.layout);
      checkCrosstab(report.layout, table.def);
    }
    const kept = keep(e.state.reports as Map<string, Stamped<typeof report>>, report.name, a.rename_from, report, 'report');
    e.state.reports.set(report.name, { ...kept, folder: a.folder?.trim() || null });
    if (a.rename_from && a.rename_from !== report.name) e.state.pins.reports = e.state.pins.reports.map((p) => (p === a.rename_from ? report.name : p));
    return answer('report', report);
  },
  delete_report: (e, a) => {
    drop(e.state.reports, a.name, 'report');
    e.state.pins.reports = e.state.pins.reports.filter((p) => p !== a.name);
    return done();
  },
  run_report: (e, a) => answer('ran', runReport(e, reportOf(a.report), a.found as FindInput | null | undefined, (a.answers ?? []) as Value[])),
  run_query: (e, a) => answer('tabulated', runQuery(e, a.query)),
  list_pins: (e) => answer('pins', { reports: [...e.state.pins.reports], queries: [...e.state.pins.queries] }),
  pin_report: (e, a) => {
    if (!e.state.reports.has(a.name)) refuse(notFound(`report '${a.name}'`, said('design.noSuchDesign', { name: a.name })));
    if (!e.state.pins.reports.includes(a.name)) e.state.pins.reports.push(a.name);
    return answer('pins', { ...e.state.pins });
  },
  unpin_report: (e, a) => {
    e.state.pins.reports = e.state.pins.reports.filter((p) => p !== a.name);
    return answer('pins', { ...e.state.pins });
  },
  list_queries: (e) => answer('queries', [...e.state.queries.entries()].map(([name, s]) => ({ name, query: queryOf(s.design), created_at: s.created_at, updated_at: s.updated_at }))),
  save_query: (e, a) => {
    const name = needsName(a.name, 'query', 'design.queryNeedsName');
    e.table(a.query.table);
    keep(e.state.queries, name, a.rename_from, a.query, 'query');
    return done();
  },
  delete_query: (e, a) => {
    drop(e.state.queries, a.name, 'query');
    e.state.pins.queries = e.state.pins.queries.filter((p) => p !== a.name);
    return done();
  },
  query_usage: (e, a) => {
    const forms = [...e.state.tables.values()].flatMap((t) => [...t.forms.values()].filter((f) => JSON.stringify(f.design).includes(`"open_summary","name":"${a.name}"`)).map((f) => ({ form: f.design.name, table: t.def.ident })));
    return answer('query_usage', { forms });
  },
  pin_query: (e, a) => {
    if (!e.state.queries.has(a.name)) refuse(notFound(`query '${a.name}'`, said('design.noSuchDesign', { name: a.name })));
    if (!e.state.pins.queries.includes(a.name)) e.state.pins.queries.push(a.name);
    return answer('pins', { ...e.state.pins });
  },
  unpin_query: (e, a) => {
    e.state.pins.queries = e.state.pins.queries.filter((p) => p !== a.name);
    return answer('pins', { ...e.state.pins });
  },
  list_styles: (e) => answer('styles', [...e.state.styles.values()].map((s) => ({ style: s.design, created_at: s.created_at, updated_at: s.updated_at }))),
  save_style: (e, a) => {
    const style = styleOf({ ...a.style, name: needsName(a.style.name, 'style', 'design.styleNeedsName') });
    return answer('style', keep(e.state.styles, style.name, a.rename_from, style, 'style').design);
  },
  delete_style: (e, a) => {
    drop(e.state.styles, a.name, 'style');
    return done();
  },
  list_relationships: (e) => answer('relationships', byName([...e.state.relationships.values()]).map((r) => related(e, r))),
  save_relationship: (e, a) => {
    const r = a.relationship;
    const name = needsName(r.name, 'relationship', 'relate.needsName');
    for (const side of [r.from, r.to]) {
      const t = e.table(side.table);
      side.fields.forEach((f) => f === '_id' || e.field(t, f));
    }
    const kept: Relationship = { name, from: { table: r.from.table, fields: [...r.from.fields] }, to: { table: r.to.table, fields: [...r.to.fields] } };
    e.state.relationships.set(name, kept);
    return answer('relationship', related(e, kept));
  },
  delete_relationship: (e, a) => {
    drop(e.state.relationships, a.name, 'relationship');
    return done();
  },
  list_apps: (e) => answer('apps', e.state.apps.map((app) => ({ ...app, tables: [...app.tables] }))),
  save_app: (e, a) => {
    const name = needsName(a.app.name, 'app', 'apps.needsName');
    a.app.tables.forEach((t) => e.table(t));
    const from = a.rename_from?.trim() || name;
    const at = e.state.apps.findIndex((x) => x.name === from);
    const app = { name, tables: [...a.app.tables] };
    if (at < 0) e.state.apps.push(app);
    else e.state.apps[at] = app;
    return answer('apps', e.state.apps.map((x) => ({ ...x })));
  },
  delete_app: (e, a) => {
    e.state.apps = e.state.apps.filter((x) => x.name !== a.name);
    return answer('apps', e.state.apps.map((x) => ({ ...x })));
  },
  reorder_apps: (e, a) => {
    const ordered = a.names.map((n) => e.state.apps.find((x) => x.name === n)).filter((x) => x !== undefined);
    e.state.apps = [...ordered, ...e.state.apps.filter((x) => !ordered.includes(x))];
    return answer('apps', e.state.apps.map((x) => ({ ...x })));
  },
} satisfies Partial<Handlers>;
