// An app of the open database written as a template: its tables, joins and designs by name, after a
// check that nothing in it reads from a table the app does not hold.
import type { EngineClient } from '../../engine/client';
import { HostError, SaidError, errorSaid, type SaidParams } from '../../engine/errors';
import { olderHostKey } from '../../engine/versions';
import type { FieldDef, Form, Item, MessageTable, Related, Report, Rule, SavedForm, SavedMacro, Step, TableDef } from '../../wire/generated/commands';
import { t } from '../../i18n';
import { messageOf } from '../../engine/said';
import type { AppTemplate, TemplateField, TemplateJoin, TemplateMessages, TemplateTable, TemplateVariable } from './template';
import { TemplateNameMap, sameTemplateName, type NamedTable } from './nameMap';
import { suitedShown } from './shown';

/** The suggested file name: the app's name with the characters no file name may hold turned into hyphens. */
export function templateFileName(app: string): string {
  return `${app.replace(/[\\/:*?"<>|]/g, '-')}.vlkt`;
}

/** The template's key: the name lower-cased, runs of other characters than a-z and 0-9 as one hyphen. */
export function templateKey(app: string): string {
  return (
    app
      .toLowerCase()
      .replace(/[^a-z0-9]+/g, '-')
      .replace(/^-+|-+$/g, '') || 'app'
  );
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
    if (ident === '_id') return '_id';
    const def = this.#tables.get(table);
    const name = def?.fields.find((f) => f.ident === ident)?.display_name ?? ident;
    // A field of the person's own named "_id" would come back as the record id: it cannot be written by name.
    if (sameTemplateName(name, '_id')) throw refuse('templateRefusal.idName', { field: name, table: def?.display_name ?? table });
    return name;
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
  /** The relationships each summary field sums over, as the engine worked them out, by table and field ident. */
  summed?: ReadonlyMap<string, readonly string[]>;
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
      const summed = designs.summed?.get(`${def.ident}\u0000${field.ident}`);
      const over = summed ?? [...field.formula.matchAll(/\[([^\]]+)\]/g)].map((m) => m[1]!.split('.')[0]!.trim());
      for (const name of new Set(over)) {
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
  const shown = suitedShown(field.shown, field.field_type);
  if (shown) out.shown = shown;
  return out;
}

/** A form with names for idents; a field read through a relationship says whether it reaches several. */
function formWithNames(form: Form, def: NamedTable, map: TemplateNameMap, relationships: readonly Related[]): Form {
  const items = form.items.map((item): Item => {
    if (item.item !== 'field' || !item.via) return item;
    const r = relationships.find((x) => x.name === item.via);
    if (!r) return item;
    const { several, ...rest } = item;
    void several;
    return farOf(r, def.ident).several ? { ...rest, several: true } : rest;
  });
  return map.form(def, { ...form, items });
}

/** The relationships a report reads through: its list columns', or its certificate form's panels'. */
function reportJoins(report: Report): string[] {
  const layout = report.layout;
  if (layout.layout === 'list') return layout.columns.flatMap((c) => (c.via ? [c.via] : []));
  if (layout.layout === 'certificate') return layout.form.items.flatMap((i) => (i.item === 'related' ? [i.relationship] : []));
  return [];
}

/** The message tables that live wholly inside the app, by name; addresses reaching outside it are dropped. */
function messagesOf(tables: readonly MessageTable[], held: ReadonlySet<string>, joins: readonly TemplateJoin[], map: TemplateNameMap): TemplateMessages[] {
  const out: TemplateMessages[] = [];
  for (const m of tables) {
    if (!held.has(m.table) || !held.has(m.customers) || !joins.some((j) => j.name === m.relationship)) continue;
    const table = map.def(m.table);
    const customers = map.def(m.customers);
    const addresses: TemplateMessages['addresses'] = [];
    for (const a of m.addresses) {
      if (a.source === 'field') addresses.push({ field: map.field(customers, a.field) });
      else if (joins.some((j) => j.name === a.relationship))
        addresses.push({ join: a.relationship, field: map.field(map.far(a.relationship, customers), a.field) });
    }
    if (addresses.length === 0) continue;
    const f = m.fields;
    const name = (ident: string) => map.field(table, ident);
    out.push({
      table: table.display_name,
      customers: customers.display_name,
      join: m.relationship,
      fields: {
        sent: name(f.sent),
        from: name(f.from),
        to: name(f.to),
        cc: name(f.cc),
        subject: name(f.subject),
        text: name(f.text),
        attachments: name(f.attachments),
        message_id: name(f.message_id),
      },
      addresses,
      ...(m.label ? { label: map.field(customers, m.label) } : {}),
      ...(m.keeps_originals ? { keepsOriginals: true } : {}),
    });
  }
  return out;
}

/** The stored style names the exported forms and highlights wear. */
function wornStyles(defs: readonly TableDef[], forms: readonly Form[]): Set<string> {
  const worn = new Set<string>();
  for (const def of defs) for (const f of def.fields) for (const h of f.formatting) if (h.style) worn.add(h.style);
  for (const form of forms) for (const item of form.items) if ((item.item === 'text' || item.item === 'field') && item.style_name) worn.add(item.style_name);
  return worn;
}

/** The parts of an app an export reads, each named in its refusal when it cannot be read. */
type ExportPart = 'relationships' | 'forms' | 'macros' | 'reports' | 'queries' | 'variables' | 'pins' | 'styles' | 'finds' | 'grids' | 'messages';

const olderHostSaid = (failure: unknown) => failure instanceof HostError && errorSaid(failure.cause)?.key === olderHostKey;

/**
 * One read of the export: a failure stops it, naming the part that could not be read, so a template is
 * never saved without designs the app has. Only the lists an older host does not know yet (`olderHost`)
 * count as none there.
 */
async function exportRead<T>(app: string, part: ExportPart, read: () => Promise<T>, also: { table?: string; olderHost?: T } = {}): Promise<T> {
  try {
    return await read();
  } catch (failure) {
    if (also.olderHost !== undefined && olderHostSaid(failure)) return also.olderHost;
    const params: SaidParams = { name: app, message: messageOf(failure) };
    if (also.table !== undefined) params.table = also.table;
    throw refuse(`templateRefusal.unread.${part}`, params);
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
  const relationships = await exportRead(app.name, 'relationships', () => client.relationships());
  const inApp = relationships.filter((r) => held.has(r.from.table) && held.has(r.to.table));
  const joins: TemplateJoin[] = inApp.map((r) => ({
    name: r.name,
    from: [names.table(r.from.table), ...names.fields(r.from.table, r.from.fields)],
    to: [names.table(r.to.table), ...names.fields(r.to.table, r.to.fields)],
  }));

  // A summary over relationships must still work out before anything else is looked at.
  const summed = new Map<string, string[]>();
  for (const def of defs) {
    for (const field of def.fields) {
      if (!field.summarises || !field.formula) continue;
      try {
        summed.set(`${def.ident}\u0000${field.ident}`, (await client.checkFormula(def.ident, field.formula)).summarises);
      } catch (failure) {
        throw refuse('templateRefusal.brokenField', { name: app.name, field: field.display_name, table: def.display_name, message: messageOf(failure) });
      }
    }
  }
  const forms = new Map<string, SavedForm[]>();
  const macros = new Map<string, SavedMacro[]>();
  for (const def of defs) {
    forms.set(def.ident, await exportRead(app.name, 'forms', () => client.forms(def.ident), { table: def.display_name }));
    macros.set(def.ident, await exportRead(app.name, 'macros', () => client.macros(def.ident), { table: def.display_name }));
  }
  const reports = await exportRead(app.name, 'reports', () => client.reports());
  const queries = await exportRead(app.name, 'queries', () => client.queries());
  checkAppSelfContained(
    app.name,
    defs,
    inApp.map((r) => r.name),
    relationships,
    {
      forms,
      macros,
      reports: reports.map((r) => ({ name: r.report.name, table: r.report.table, related: reportJoins(r.report) })),
      queries: queries.map((q) => ({ name: q.name, table: q.query.table })),
      summed,
    },
    (ident) => listed.find((x) => x.ident === ident)?.display_name ?? ident,
  );

  // Variables ride along as fields of their table for the names that follow.
  const variables: TemplateVariable[] = [];
  const carried = new Map<string, { ident: string; display_name: string }[]>();
  for (const def of defs) {
    const listedVariables = await exportRead(app.name, 'variables', () => client.variables(def.ident), { table: def.display_name, olderHost: [] });
    carried.set(
      def.ident,
      listedVariables.map((v) => ({ ident: v.ident, display_name: v.name })),
    );
    for (const v of listedVariables)
      variables.push({ table: def.display_name, name: v.name, field_type: v.field_type, ...(v.starts ? { starts: v.starts } : {}) });
  }
  const map = new TemplateNameMap('name', () => defs.map((def) => ({ ...def, fields: [...def.fields, ...(carried.get(def.ident) ?? [])] })), joins);
  const mapped = (ident: string) => map.def(ident);

  const pins = await exportRead(app.name, 'pins', async () => {
    const answer = await client.pins();
    return [...answer.reports, ...answer.queries];
  });
  const pinned = (name: string) => pins.includes(name);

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
  const exactForms = defs.flatMap((def) =>
    (forms.get(def.ident) ?? []).map((s) => ({
      table: def.display_name,
      name: s.form.name,
      rows: [],
      exact: formWithNames(s.form, mapped(def.ident), map, relationships),
    })),
  );
  const ownReports = reports.filter((r) => held.has(r.report.table));
  const certificates = ownReports.flatMap((r) => (r.report.layout.layout === 'certificate' ? [r.report.layout.form] : []));
  const worn = wornStyles(defs, [...exactForms.map((f) => f.exact), ...certificates]);
  const styles = (await exportRead(app.name, 'styles', () => client.styles())).map((s) => s.style).filter((s) => worn.has(s.name));
  template.styles = styles;
  template.finds = [];
  for (const def of defs) {
    for (const saved of await exportRead(app.name, 'finds', () => client.finds(def.ident), { table: def.display_name })) {
      template.finds.push({ table: def.display_name, name: saved.name, where: [], exact: map.find(mapped(def.ident), saved.find) });
    }
  }
  template.forms = exactForms;
  template.reports = ownReports.map((r) => ({
    table: names.table(r.report.table),
    name: r.report.name,
    ...(r.folder ? { folder: r.folder } : {}),
    columns: [],
    ...(pinned(r.report.name) ? { pin: true } : {}),
    exact: map.report(r.report),
  }));
  template.queries = queries
    .filter((q) => held.has(q.query.table))
    .map((q) => ({
      table: names.table(q.query.table),
      name: q.name,
      groupBy: [],
      summaries: [],
      ...(pinned(q.name) ? { pin: true } : {}),
      exact: map.query(q.query),
    }));
  const macroList = defs.flatMap((def) =>
    (macros.get(def.ident) ?? []).map((s) => {
      const macro = s.macro as { name: string; steps?: Step[] };
      return { table: def.display_name, name: macro.name, steps: map.steps(mapped(def.ident), macro.steps ?? []) };
    }),
  );
  if (macroList.length > 0) template.macros = macroList;
  const grids = [];
  for (const def of defs) {
    for (const saved of await exportRead(app.name, 'grids', () => client.grids(def.ident), { table: def.display_name, olderHost: [] })) {
      grids.push({
        table: def.display_name,
        name: saved.grid.name,
        columns: saved.grid.columns.map((c) => ({ field: names.field(def.ident, c.field), ...(c.width ? { width: c.width } : {}) })),
      });
    }
  }
  if (grids.length > 0) template.grids = grids;
  if (variables.length > 0) template.variables = variables;
  const messages = messagesOf(await exportRead(app.name, 'messages', async () => (await client.messageTables()).tables, { olderHost: [] }), held, joins, map);
  if (messages.length > 0) template.messages = messages;
  return template;
}
