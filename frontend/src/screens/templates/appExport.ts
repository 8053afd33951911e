// An app of the open database written as a template: its tables, joins and designs by name, after a
// check that nothing in it reads from a table the app does not hold.
import type { EngineClient } from '../../engine/client';
import { SaidError, type SaidParams } from '../../engine/errors';
import type { FieldDef, Form, Item, Related, Rule, SavedForm, SavedMacro, Step, TableDef } from '../../engine/generated/commands';
import { t } from '../../i18n';
import type { AppTemplate, TemplateField, TemplateJoin, TemplateTable } from './template';

/** The suggested file name: the app's name with the characters no file name may hold turned into hyphens. */
export function templateFileName(app: string): string {
  return `${app.replace(/[\\/:*?"<>|]/g, '-')}.vlkt`;
}

/** The template's key: the name lower-cased, runs of other characters than a-z and 0-9 as one hyphen. */
export function templateKey(app: string): string {
  return app.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '') || 'app';
}

const refuse = (key: string, params: SaidParams = {}) => new SaidError(key, params);

/** Field idents to names within one table, and "_id" for the record id. */
class Names {
  readonly #tables = new Map<string, TableDef>();
  constructor(defs: readonly TableDef[]) {
    for (const def of defs) this.#tables.set(def.ident, def);
  }
  table(ident: string): string {
    return this.#tables.get(ident)?.display_name ?? ident;
  }
  field(table: string, ident: string): string {
    if (ident === 'id' || ident === '_id') return '_id';
    return this.#tables.get(table)?.fields.find((f) => f.ident === ident)?.display_name ?? ident;
  }
  fields(table: string, idents: readonly string[]): string[] {
    return idents.map((i) => this.field(table, i));
  }
}

/** The far side of a relationship seen from a table: its table, and whether it reaches several records. */
function farOf(r: Related, table: string): { table: string; several: boolean } {
  return r.from.table === table ? { table: r.to.table, several: r.to_many === 'several' } : { table: r.from.table, several: r.from_many === 'several' };
}

interface Outside {
  problems: SaidError[];
  noted: string[];
}

function note(out: Outside, name: string): void {
  if (!out.noted.includes(name)) out.noted.push(name);
}

/** A relationship that exists, is not one of the app's, and whose far table the app lacks: that table's ident. */
function leadsOutside(name: string, table: string, held: ReadonlySet<string>, joins: ReadonlySet<string>, all: readonly Related[]): string | null {
  if (joins.has(name)) return null;
  const r = all.find((x) => x.name === name);
  if (!r) return null;
  const far = farOf(r, table).table;
  return held.has(far) ? null : far;
}

export interface AppDesigns {
  forms: Map<string, SavedForm[]>;
  macros: Map<string, SavedMacro[]>;
  reports: { name: string; table: string; related: string[] }[];
  queries: { name: string; table: string }[];
}

/**
 * Refuses when a design of the app reads from a table the app does not hold; every problem is named, and
 * the tables to add are listed.
 */
export function checkAppSelfContained(
  app: string,
  defs: readonly TableDef[],
  joins: readonly string[],
  relationships: readonly Related[],
  designs: AppDesigns,
  tableNames: (ident: string) => string,
): void {
  const held = new Set(defs.map((d) => d.ident));
  const joinSet = new Set(joins);
  const out: Outside = { problems: [], noted: [] };
  const said = (key: string, params: Record<string, string>) => out.problems.push(new SaidError(key, params));
  const reportTable = (name: string) => designs.reports.find((r) => r.name === name)?.table;
  const queryTable = (name: string) => designs.queries.find((q) => q.name === name)?.table;
  for (const def of defs) {
    for (const field of def.fields) {
      if (!field.summarises || !field.formula) continue;
      for (const name of [...field.formula.matchAll(/\[([^\]]+)\]/g)].map((m) => m[1]!.split('.')[0]!.trim())) {
        const far = leadsOutside(name, def.ident, held, joinSet, relationships);
        if (far) {
          note(out, tableNames(far));
          said('templateRefusal.outside.summary', { field: field.display_name, table: def.display_name, far: tableNames(far), join: name });
        }
      }
    }
    for (const saved of designs.forms.get(def.ident) ?? []) {
      const form = saved.form;
      for (const item of form.items) {
        if (item.item === 'related') {
          const far = leadsOutside(item.relationship, def.ident, held, joinSet, relationships);
          if (far) {
            note(out, tableNames(far));
            said('templateRefusal.outside.form', { form: form.name, far: tableNames(far), join: item.relationship });
          }
        }
        if (item.item !== 'button') continue;
        for (const step of item.steps) {
          const on = { form: form.name, button: item.label };
          if (step.step === 'preview_report' || step.step === 'print_report') {
            const table = reportTable(step.name);
            if (table !== undefined && !held.has(table)) {
              note(out, step.name);
              said(step.step === 'preview_report' ? 'templateRefusal.outside.button' : 'templateRefusal.outside.print', { ...on, report: step.name });
            }
          } else if (step.step === 'show_related') {
            const far = leadsOutside(step.relationship, def.ident, held, joinSet, relationships);
            if (far) {
              note(out, tableNames(far));
              said('templateRefusal.outside.related', { ...on, far: tableNames(far), join: step.relationship });
            }
          } else if (step.step === 'open_table' && !held.has(step.table)) {
            note(out, tableNames(step.table));
            said('templateRefusal.opensTable.button', { ...on, table: tableNames(step.table) });
          } else if (step.step === 'open_summary') {
            const table = queryTable(step.name);
            if (table !== undefined && !held.has(table)) {
              note(out, step.name);
              said('templateRefusal.outside.opens', { ...on, query: step.name });
            }
          }
        }
      }
    }
  }
  for (const def of defs) {
    for (const saved of designs.macros.get(def.ident) ?? []) {
      const macro = saved.macro as { name: string; steps?: Step[] };
      for (const step of macro.steps ?? []) {
        if (step.step === 'preview_report') {
          const table = reportTable(step.name);
          if (table !== undefined && !held.has(table)) {
            note(out, step.name);
            said('templateRefusal.outside.macro', { macro: macro.name, report: step.name });
          }
        } else if (step.step === 'open_table' && !held.has(step.table)) {
          note(out, tableNames(step.table));
          said('templateRefusal.opensTable.macro', { macro: macro.name, table: tableNames(step.table) });
        }
      }
    }
  }
  for (const report of designs.reports) {
    if (!held.has(report.table)) continue;
    for (const join of new Set(report.related)) {
      const far = leadsOutside(join, report.table, held, joinSet, relationships);
      if (far) {
        note(out, tableNames(far));
        said('templateRefusal.outside.report', { report: report.name, far: tableNames(far), join });
      }
    }
  }
  if (out.problems.length === 0) return;
  throw refuse('templateRefusal.outside.app', {
    name: app,
    problems: out.problems,
    tables: out.noted.map((n) => `“${n}”`).join(t('host.listSeparator')),
    count: out.noted.length,
  });
}

function fieldOf(field: FieldDef, names: Names, held: ReadonlySet<string>): TemplateField {
  const out: TemplateField = { name: field.display_name, type: field.field_type };
  if (field.required) out.required = true;
  if (field.unique) out.unique = true;
  if (field.default_value) out.starts = field.default_value;
  if (field.counts) out.counts = field.counts;
  if (field.calculated && field.formula) out.formula = field.formula;
  const rules: Rule[] = [];
  for (const rule of field.rules) {
    const r = rule as Rule & { rule: string; from?: { table: string; fields?: string[]; field?: string } | null; values?: unknown[] };
    if (r.rule === 'one_of' && r.from) {
      if (!held.has(r.from.table)) continue;
      const from = { ...r.from, table: names.table(r.from.table) } as Record<string, unknown>;
      if (Array.isArray(r.from.fields)) from.fields = names.fields(r.from.table, r.from.fields);
      if (typeof r.from.field === 'string') from.field = names.field(r.from.table, r.from.field);
      rules.push({ ...r, from } as Rule);
    } else if (r.rule === 'one_of' && !out.oneOf && Array.isArray(r.values) && r.values.every((v) => (v as { type?: string })?.type === 'text')) {
      out.oneOf = r.values.map((v) => String((v as { value: unknown }).value));
    } else rules.push(rule);
  }
  if (rules.length > 0) out.rules = rules;
  if (field.formatting.length > 0) out.highlights = field.formatting;
  if (field.shown && Object.keys(field.shown).length > 0) out.shown = field.shown;
  return out;
}

/** A form's items with field names for idents; a field read through a relationship says whether it reaches several. */
function formWithNames(form: Form, table: string, names: Names, relationships: readonly Related[]): Form {
  const items = form.items.map((item): Item => {
    if (item.item === 'field') {
      const r = item.via ? relationships.find((x) => x.name === item.via) : undefined;
      const far = r ? farOf(r, table) : null;
      const named = { ...item, field: far ? names.field(far.table, item.field) : names.field(table, item.field) };
      if (r && far) {
        if (far.several) named.several = true;
        else delete named.several;
      }
      return named;
    }
    if (item.item === 'related') {
      const r = relationships.find((x) => x.name === item.relationship);
      const far = r ? farOf(r, table).table : table;
      return { ...item, columns: names.fields(far, item.columns), sort: item.sort ? { ...item.sort, field: names.field(far, item.sort.field) } : null };
    }
    if (item.item === 'button') return { ...item, steps: item.steps.map((s) => stepWithNames(s, table, names)) };
    return item;
  });
  return { ...form, items };
}

function stepWithNames(step: Step, table: string, names: Names): Step {
  switch (step.step) {
    case 'set_field':
    case 'fill_field':
    case 'go_to_field':
    case 'sort_by':
      return { ...step, field: names.field(table, step.field) } as Step;
    case 'open_table':
      return { ...step, table: names.table(step.table) };
    case 'only_if':
      return step.variable_step ? { ...step, variable_step: stepWithNames(step.variable_step, table, names) } : step;
    default:
      return step;
  }
}

/** The stored style names the exported forms and highlights wear. */
function wornStyles(defs: readonly TableDef[], forms: readonly Form[]): Set<string> {
  const worn = new Set<string>();
  for (const def of defs) for (const f of def.fields) for (const h of f.formatting) if (h.style) worn.add(h.style);
  for (const form of forms) for (const item of form.items) if ((item.item === 'text' || item.item === 'field') && item.style_name) worn.add(item.style_name);
  return worn;
}

/** A design list the engine may not answer yet (or the sharing host may not know): an empty list then. */
async function orNone<T>(read: () => Promise<T[]>): Promise<T[]> {
  try {
    return await read();
  } catch {
    return [];
  }
}

/** The template of one app of the open database, or a refusal. */
export async function exportAppTemplate(client: EngineClient, appName: string): Promise<AppTemplate> {
  const app = (await client.apps()).find((a) => a.name === appName);
  if (!app) throw refuse('templateRefusal.noApp', { name: appName });
  const listed = await client.tables();
  const defs = await Promise.all(app.tables.map((ident) => client.table(ident)));
  const held = new Set(defs.map((d) => d.ident));
  const names = new Names(defs);
  const relationships = await orNone(() => client.relationships());
  const inApp = relationships.filter((r) => held.has(r.from.table) && held.has(r.to.table));
  const joins: TemplateJoin[] = inApp.map((r) => ({
    name: r.name,
    from: [names.table(r.from.table), ...names.fields(r.from.table, r.from.fields)],
    to: [names.table(r.to.table), ...names.fields(r.to.table, r.to.fields)],
  }));

  const forms = new Map<string, SavedForm[]>();
  const macros = new Map<string, SavedMacro[]>();
  for (const def of defs) {
    forms.set(def.ident, await orNone(() => client.forms(def.ident)));
    macros.set(def.ident, await orNone(() => client.macros(def.ident)));
  }
  const reports = await orNone(() => client.reports());
  const queries = await orNone(() => client.queries());
  checkAppSelfContained(
    app.name,
    defs,
    inApp.map((r) => r.name),
    relationships,
    {
      forms,
      macros,
      reports: reports.map((r) => ({ name: r.report.name, table: r.report.table, related: [] })),
      queries: queries.map((q) => ({ name: q.name, table: q.query.table })),
    },
    (ident) => listed.find((x) => x.ident === ident)?.display_name ?? ident,
  );

  const pins = (await orNone(async () => {
    const answer = (await client.pins()) as unknown;
    return Array.isArray(answer) ? answer : [];
  })) as { name?: string; report?: string; query?: string }[];
  const pinned = (name: string) => pins.some((p) => p.name === name || p.report === name || p.query === name);

  const template: AppTemplate = {
    key: templateKey(app.name),
    name: app.name,
    description: `${app.name}: ${defs.map((d) => d.display_name).join(', ')}.`,
    tables: defs.map((def): TemplateTable => {
      const folder = listed.find((x) => x.ident === def.ident)?.folder;
      const table: TemplateTable = { name: def.display_name, fields: def.fields.map((f) => fieldOf(f, names, held)) };
      if (folder) table.folder = folder;
      if (def.unique_together.length > 0) table.uniqueTogether = def.unique_together.map((set) => names.fields(def.ident, set));
      return table;
    }),
    joins,
  };
  const exactForms = defs.flatMap((def) => (forms.get(def.ident) ?? []).map((s) => ({ table: def.display_name, name: s.form.name, rows: [], exact: formWithNames(s.form, def.ident, names, relationships) })));
  const worn = wornStyles(defs, exactForms.map((f) => f.exact));
  const styles = (await orNone(() => client.styles())).map((s) => s.style).filter((s) => worn.has(s.name));
  template.styles = styles;
  template.finds = [];
  for (const def of defs) {
    for (const saved of await orNone(() => client.finds(def.ident))) {
      template.finds.push({ table: def.display_name, name: saved.name, where: [], exact: saved.find });
    }
  }
  template.forms = exactForms;
  template.reports = reports
    .filter((r) => held.has(r.report.table))
    .map((r) => ({ table: names.table(r.report.table), name: r.report.name, ...(r.folder ? { folder: r.folder } : {}), columns: [], ...(pinned(r.report.name) ? { pin: true } : {}), exact: r.report }));
  template.queries = queries
    .filter((q) => held.has(q.query.table))
    .map((q) => ({ table: names.table(q.query.table), name: q.name, groupBy: [], summaries: [], ...(pinned(q.name) ? { pin: true } : {}), exact: q.query }));
  const macroList = defs.flatMap((def) =>
    (macros.get(def.ident) ?? []).map((s) => {
      const macro = s.macro as { name: string; steps?: Step[] };
      return { table: def.display_name, name: macro.name, steps: (macro.steps ?? []).map((step) => stepWithNames(step, def.ident, names)) };
    }),
  );
  if (macroList.length > 0) template.macros = macroList;
  const grids = [];
  for (const def of defs) {
    for (const saved of await orNone(() => client.grids(def.ident))) {
      grids.push({ table: def.display_name, name: saved.grid.name, columns: saved.grid.columns.map((c) => ({ field: names.field(def.ident, c.field), ...(c.width ? { width: c.width } : {}) })) });
    }
  }
  if (grids.length > 0) template.grids = grids;
  const variables = [];
  for (const def of defs) {
    for (const v of await orNone(() => client.variables(def.ident))) {
      const known = v as { name: string; field_type: FieldDef['field_type']; starts?: unknown };
      variables.push({ table: def.display_name, name: known.name, field_type: known.field_type, ...(known.starts ? { starts: known.starts } : {}) });
    }
  }
  if (variables.length > 0) template.variables = variables;
  return template;
}
