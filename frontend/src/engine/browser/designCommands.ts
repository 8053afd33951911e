// The in-browser engine's design commands: finds, forms, grids, variables, macros, reports,
// queries, pins, styles, relationships and apps, each kept by name with its time stamps.
import type { FindInput, Related, Relationship, Value, Variable } from '../generated/commands';
import { answer, done, type EngineCore } from './engineCore';
import type { Handlers } from './handlerTypes';
import { findOf, formOf, gridOf, macroOf, queryOf, reportOf, styleOf } from './designShapes';
import { checkQuery, runQuery, runReport } from './reportRun';
import { collator } from './cellValues';
import { invalid, refuse, said } from './refusals';
import { FIXED_STAMP, type Stamped } from './state';
import { asciiLower, asciiOrder, checkNameFree, databaseDesignRules, keepNamed, keptName, sameIgnoringAsciiCase, sameName, tableDesignRules } from './designNames';
import { makeVariableIdent } from './idents';
import { checkReport, checkReportTextSize } from './reportCheck';
import { checkRelationship } from './relationshipCheck';
import { checkFormDefinition } from './formCheck';
import { checkStyleUnworn } from './styleWearers';
import { plainCopy } from './plainCopy';
import { checkVariableUnused, sameVariableType, variableUsage } from './variableUse';
import { checkCertificateUsesNoVariable, checkReportFindUsesNoVariable, noSuchVariable, renameVariableInDesigns, storedFind, storedForm, storedSteps } from './variableDesigns';
import { renameApp, renameFind, renameForm, renameGrid, renameMacro, renameQuery, renameReport, renameStyle } from './designRenames';

type Named = { name: string };

function needsName(name: string, text: string, key: string): string {
  const trimmed = name.trim();
  if (trimmed === '') refuse(invalid(text, said(key)));
  return trimmed;
}

// The host's grid keeps each field once, at widths it can draw.
const NARROWEST_COLUMN = 64;
const WIDEST_COLUMN = 640;

// Deleting a design that is not there leaves nothing to do, as on the host.
function drop<T>(map: Map<string, T>, name: string): void {
  map.delete(name);
}

const MOST_APP_TABLES = 200;
const SMALLEST_STYLE_PT = 6;
const LARGEST_STYLE_PT = 96;
const noSuchApp = (name: string) => invalid(`there is no app named '${name}'`, said('apps.noSuch', { name }));
const appsNow = (e: EngineCore) => answer('apps', e.state.apps.map((x) => ({ ...x, tables: [...x.tables] })));
/** The app of that name as SQLite's NOCASE matches it: ASCII letters in either case. */
const appAt = (e: EngineCore, name: string) => e.state.apps.findIndex((x) => asciiLower(x.name) === asciiLower(name));

// Forms, grids and macros are listed in name order with only the ASCII letters' case set aside.
const byAsciiName = <T extends Named>(map: Map<string, Stamped<T>>) => [...map.values()].sort((a, b) => asciiOrder(a.design.name, b.design.name));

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

export const designHandlers = {
  list_finds: (e, a) => answer('finds', byName([...e.table(a.table).finds.entries()].map(([name, s]) => ({ name, find: findOf(s.find), created_at: s.created_at })))),
  save_find: (e, a) => {
    const name = needsName(a.name, 'a find needs a name', 'design.findNeedsName');
    const t = e.table(a.table);
    const find = storedFind(a.find, t);
    const rules = tableDesignRules('find', t.def.display_name);
    const kept = keptName(t.finds.keys(), a.rename_from, rules);
    checkNameFree(t.finds.keys(), name, kept, rules);
    const earlier = kept === null ? undefined : t.finds.get(kept);
    if (kept !== null) t.finds.delete(kept);
    t.finds.set(name, { find, created_at: earlier?.created_at ?? FIXED_STAMP });
    if (kept !== null && kept !== name) renameFind(e, t.def.ident, kept, name);
    return done();
  },
  delete_find: (e, a) => {
    drop(e.table(a.table).finds, a.name);
    return done();
  },
  find_usage: (e, a) => {
    const t = e.table(a.table);
    const forms = [...t.forms.values()].filter((f) => JSON.stringify(f.design).includes(`"run_find","name":"${a.name}"`)).map((f) => f.design.name);
    const macros = [...t.macros.values()].filter((m) => m.design.steps.some((s) => s.step === 'run_find' && s.name === a.name)).map((m) => m.design.name);
    const reports = [...e.state.reports.values()].filter((r) => r.design.table === t.def.ident && r.design.records.records === 'saved' && r.design.records.value === a.name).map((r) => r.design.name);
    return answer('find_usage', { reports, forms, macros });
  },
  list_forms: (e, a) => answer('forms', byAsciiName(e.table(a.table).forms).map((s) => ({ form: s.design, created_at: s.created_at, updated_at: s.updated_at }))),
  save_form: (e, a) => {
    const t = e.table(a.table);
    const form = storedForm(checkFormDefinition(formOf(a.form), t.def), t);
    const rules = tableDesignRules('form', t.def.display_name);
    const kept = keptName(t.forms.keys(), a.rename_from, rules);
    // The answer is the design as saved, before the rename reaches into it.
    const saved = plainCopy(keepNamed(t.forms, form.name, kept, form, rules).design);
    if (kept !== null && kept !== form.name) renameForm(e, t.def.ident, kept, form.name);
    return answer('form', saved);
  },
  delete_form: (e, a) => {
    drop(e.table(a.table).forms, a.name);
    return done();
  },
  list_grids: (e, a) => answer('grids', byAsciiName(e.table(a.table).grids).map((s) => ({ grid: s.design, created_at: s.created_at, updated_at: s.updated_at }))),
  save_grid: (e, a) => {
    const t = e.table(a.table);
    const rules = tableDesignRules('grid', t.def.display_name);
    // The grid to keep is looked for before the grid itself is checked, as the host does.
    const kept = keptName(t.grids.keys(), a.rename_from, rules);
    const grid = gridOf({ ...a.grid, name: needsName(a.grid.name, 'A grid needs a name.', 'grid.needsName') });
    grid.columns = grid.columns.filter((c, i) => grid.columns.findIndex((x) => x.field === c.field) === i);
    if (grid.columns.length === 0) refuse(invalid(`The grid '${grid.name}' shows no fields. Tick a field to show.`, said('grid.noColumns', { name: grid.name })));
    grid.columns = grid.columns.map((c) => {
      e.field(t, c.field);
      return c.width == null ? c : { ...c, width: Math.min(Math.max(c.width, NARROWEST_COLUMN), WIDEST_COLUMN) };
    });
    const saved = keepNamed(t.grids, grid.name, kept, grid, rules).design;
    if (kept !== null && kept !== grid.name) renameGrid(e, t.def.ident, kept, grid.name);
    return answer('grid', saved);
  },
  delete_grid: (e, a) => {
    const t = e.table(a.table);
    const found = [...t.grids.keys()].find((n) => sameName(n, a.name));
    if (found !== undefined) drop(t.grids, found);
    return answer('grid_deleted', { steps: 0 });
  },
  list_variables: (e, a) => answer('variables', [...e.table(a.table).variables]),
  save_variable: (e, a) => {
    const t = e.table(a.table);
    const table = t.def.display_name;
    const name = needsName(a.name, 'A variable needs a name.', 'variable.needsName');
    const field = t.def.fields.find((f) => sameIgnoringAsciiCase(f.display_name, name)) ?? t.def.fields.find((f) => sameIgnoringAsciiCase(f.ident, name));
    if (field) {
      refuse(
        invalid(
          `'${table}' already has a field called '${field.display_name}'. A variable and a field can't share a name. Choose another name.`,
          said('variable.nameIsField', { name: field.display_name, table }),
        ),
      );
    }
    // A variable's text has no length of its own; long text and timestamps it cannot hold.
    const type = a.field_type.kind === 'text' ? { kind: 'text' as const, max_len: null } : (a.field_type as Variable['field_type']);
    if (type.kind === 'memo' || type.kind === 'timestamp') {
      refuse(invalid('A variable can\'t hold that. Choose Text, Whole number, Exact amount, Currency, Number, Yes or no, Date or Time.', said('variable.type')));
    }
    const stored = a.ident == null ? undefined : t.variables.find((v) => v.ident === a.ident);
    if (a.ident != null && !stored) {
      refuse(noSuchVariable(a.ident.replace(/^(_var_)+/, ''), table));
    }
    const other = t.variables.find((v) => v !== stored && sameName(v.name, name));
    if (other) refuse(invalid(`'${table}' already has a variable called '${other.name}'. Choose another name.`, said('variable.taken', { name: other.name, table })));
    if (stored && !sameVariableType(stored.field_type, type)) checkVariableUnused(variableUsage(t, stored.ident), stored.name, true);
    const ident = stored?.ident ?? makeVariableIdent(name, (c) => t.variables.some((v) => v.ident === c));
    const variable: Variable = { ident, name, field_type: type, ...(a.starts && a.starts.type !== 'null' ? { starts: a.starts } : {}) };
    if (stored && stored.name !== variable.name) renameVariableInDesigns(t, stored, variable);
    t.variables = stored ? t.variables.map((v) => (v === stored ? variable : v)) : [...t.variables, variable];
    return answer('variable', variable);
  },
  delete_variable: (e, a) => {
    const t = e.table(a.table);
    const variable = t.variables.find((v) => v.ident === a.ident);
    if (!variable) return done();
    checkVariableUnused(variableUsage(t, a.ident), variable.name, false);
    t.variables = t.variables.filter((v) => v !== variable);
    // The boxes that showed it go with it.
    for (const f of t.forms.values()) f.design.items = f.design.items.filter((i) => !(i.item === 'text' && i.variable?.ident === a.ident));
    return done();
  },
  variable_usage: (e, a) => answer('variable_usage', variableUsage(e.table(a.table), a.ident)),
  list_macros: (e, a) => answer('macros', byAsciiName(e.table(a.table).macros).map((s) => ({ macro: s.design, created_at: s.created_at, updated_at: s.updated_at }))),
  save_macro: (e, a) => {
    const t = e.table(a.table);
    const macro = macroOf({ ...a.macro, name: needsName(a.macro.name, 'a macro needs a name', 'design.macroNeedsName') });
    macro.steps = storedSteps(macro.steps, t);
    const rules = tableDesignRules('macro', t.def.display_name);
    const kept = keptName(t.macros.keys(), a.rename_from, rules);
    // The answer is the design as saved, before the rename reaches into it.
    const saved = plainCopy(keepNamed(t.macros, macro.name, kept, macro, rules).design);
    if (kept !== null && kept !== macro.name) renameMacro(e, t.def.ident, kept, macro.name);
    return answer('macro', saved);
  },
  delete_macro: (e, a) => {
    drop(e.table(a.table).macros, a.name.trim());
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
    const table = e.table(a.report.table);
    const sent = reportOf(a.report);
    checkCertificateUsesNoVariable(sent);
    checkReportFindUsesNoVariable(table, sent);
    const report = checkReport(sent, table.def);
    checkReportTextSize(report);
    const rules = databaseDesignRules('report');
    const from = keptName(e.state.reports.keys(), a.rename_from, rules);
    const kept = keepNamed(e.state.reports as Map<string, Stamped<typeof report>>, report.name, from, report, rules);
    e.state.reports.set(report.name, { ...kept, folder: a.folder?.trim() || null });
    if (from !== null && from !== report.name) renameReport(e, from, report.name);
    return answer('report', report);
  },
  delete_report: (e, a) => {
    drop(e.state.reports, a.name);
    e.state.pins.reports = e.state.pins.reports.filter((p) => p !== a.name);
    return done();
  },
  run_report: (e, a) => answer('ran', runReport(e, reportOf(a.report), a.found as FindInput | null | undefined, (a.answers ?? []) as Value[])),
  run_query: (e, a) => answer('tabulated', runQuery(e, a.query)),
  list_pins: (e) => answer('pins', { reports: [...e.state.pins.reports], queries: [...e.state.pins.queries] }),
  pin_report: (e, a) => {
    if (!e.state.reports.has(a.name)) refuse(invalid(`there is no report called '${a.name}' to pin`, said('design.noReportToPin', { name: a.name })));
    if (!e.state.pins.reports.includes(a.name)) e.state.pins.reports.push(a.name);
    return answer('pins', { ...e.state.pins });
  },
  unpin_report: (e, a) => {
    e.state.pins.reports = e.state.pins.reports.filter((p) => p !== a.name);
    return answer('pins', { ...e.state.pins });
  },
  list_queries: (e) => answer('queries', [...e.state.queries.entries()].map(([name, s]) => ({ name, query: queryOf(s.design), created_at: s.created_at, updated_at: s.updated_at }))),
  save_query: (e, a) => {
    const name = needsName(a.name, 'a query needs a name', 'design.queryNeedsName');
    checkQuery(a.query, e.table(a.query.table).def);
    const rules = databaseDesignRules('query');
    const from = keptName(e.state.queries.keys(), a.rename_from, rules);
    keepNamed(e.state.queries, name, from, a.query, rules);
    if (from !== null && from !== name) renameQuery(e, from, name);
    return done();
  },
  delete_query: (e, a) => {
    drop(e.state.queries, a.name);
    e.state.pins.queries = e.state.pins.queries.filter((p) => p !== a.name);
    return done();
  },
  query_usage: (e, a) => {
    const forms = [...e.state.tables.values()].flatMap((t) => [...t.forms.values()].filter((f) => JSON.stringify(f.design).includes(`"open_summary","name":"${a.name}"`)).map((f) => ({ form: f.design.name, table: t.def.ident })));
    return answer('query_usage', { forms });
  },
  pin_query: (e, a) => {
    if (!e.state.queries.has(a.name)) refuse(invalid(`there is no saved query called '${a.name}' to pin`, said('design.noQueryToPin', { name: a.name })));
    if (!e.state.pins.queries.includes(a.name)) e.state.pins.queries.push(a.name);
    return answer('pins', { ...e.state.pins });
  },
  unpin_query: (e, a) => {
    e.state.pins.queries = e.state.pins.queries.filter((p) => p !== a.name);
    return answer('pins', { ...e.state.pins });
  },
  // In name order with only the ASCII letters' case set aside, as SQLite's NOCASE orders them.
  list_styles: (e) => answer('styles', [...e.state.styles.values()].sort((a, b) => asciiOrder(a.design.name, b.design.name)).map((s) => ({ style: s.design, created_at: s.created_at, updated_at: s.updated_at }))),
  save_style: (e, a) => {
    const style = styleOf({ ...a.style, name: needsName(a.style.name, 'a style needs a name', 'design.styleNeedsName') });
    if (!(style.size_pt >= SMALLEST_STYLE_PT && style.size_pt <= LARGEST_STYLE_PT)) {
      refuse(invalid('a style\'s size wants to be between 6 and 96 points \u2014 these go on paper', said('style.size')));
    }
    if (!/^#[0-9a-fA-F]{6}$/.test(style.color)) refuse(invalid("a colour is six hex digits after a '#', like #1d4ed8", said('style.colour')));
    style.color = style.color.toLowerCase();
    const rules = databaseDesignRules('style');
    const kept = keptName(e.state.styles.keys(), a.rename_from, rules);
    const saved = keepNamed(e.state.styles, style.name, kept, style, rules).design;
    if (kept !== null && kept !== style.name) renameStyle(e, kept, style.name);
    return answer('style', saved);
  },
  delete_style: (e, a) => {
    checkStyleUnworn(e, a.name);
    drop(e.state.styles, a.name);
    return done();
  },
  list_relationships: (e) => answer('relationships', byName([...e.state.relationships.values()]).map((r) => related(e, r))),
  save_relationship: (e, a) => {
    const r = a.relationship;
    const from = e.table(r.from.table).def;
    const to = e.table(r.to.table).def;
    const name = r.name.trim();
    checkRelationship(r, name, from, to, e.state.relationships.values());
    const kept: Relationship = { name, from: { table: r.from.table, fields: [...r.from.fields] }, to: { table: r.to.table, fields: [...r.to.fields] } };
    e.state.relationships.set(name, kept);
    return answer('relationship', related(e, kept));
  },
  delete_relationship: (e, a) => {
    drop(e.state.relationships, a.name);
    return done();
  },
  list_apps: (e) => answer('apps', e.state.apps.map((app) => ({ ...app, tables: [...app.tables] }))),
  save_app: (e, a) => {
    const name = needsName(a.app.name, 'an app needs a name', 'apps.needsName');
    if (a.app.tables.length > MOST_APP_TABLES) {
      refuse(invalid(`an app can show at most ${MOST_APP_TABLES} tables`, said('apps.tooManyTables', { max: String(MOST_APP_TABLES) })));
    }
    const tables: string[] = [];
    for (const t of a.app.tables) {
      if (!e.state.tables.has(t)) refuse(invalid(`there is no table '${t}' to put in '${name}'`, said('apps.noSuchTable', { name, table: t })));
      if (!tables.includes(t)) tables.push(t);
    }
    // A save under the name of an app there changes that app, whatever the case of its letters.
    let at = appAt(e, name);
    const from = a.rename_from?.trim() ?? '';
    if (from !== '') {
      const old = appAt(e, from);
      if (old < 0) refuse(noSuchApp(from));
      if (at >= 0 && at !== old) refuse(invalid(`there is already an app named '${name}'`, said('apps.nameTaken', { name })));
      at = old;
    }
    const app = { name, tables };
    if (at < 0) e.state.apps.push(app);
    else e.state.apps[at] = app;
    if (from !== '' && from !== name) renameApp(e, from, name);
    return appsNow(e);
  },
  delete_app: (e, a) => {
    const at = appAt(e, a.name.trim());
    if (at < 0) refuse(noSuchApp(a.name));
    e.state.apps.splice(at, 1);
    return appsNow(e);
  },
  reorder_apps: (e, a) => {
    const order: number[] = [];
    for (const sent of a.names) {
      const at = appAt(e, sent.trim());
      if (at < 0) refuse(noSuchApp(sent));
      if (order.includes(at)) refuse(invalid(`'${sent}' is named twice`, said('apps.twice', { name: sent })));
      order.push(at);
    }
    if (order.length !== e.state.apps.length) refuse(invalid('every app has to be given a place in the order', said('apps.everyApp')));
    e.state.apps = order.map((at) => e.state.apps[at]!);
    return appsNow(e);
  },
} satisfies Partial<Handlers>;
