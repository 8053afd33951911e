// Building a template into the open database through engine requests: checked first, and when a step
// fails, what was made is removed again, newest first, naming whatever could not be removed.
import type { EngineClient } from '../../engine/client';
import { SaidError } from '../../engine/errors';
import { messageOf } from '../../engine/said';
import type { Criterion, FieldDef, FindInput, QueryInput, ReportInput, Form, Item, RuleInput, Step, Style, TableDef, Value } from '../../engine/generated/commands';
import { isBareTest, isTestName, isTextTest } from '../../engine/findTests';
import type { AppTemplate, TemplateField, TemplateForm, TemplateTable } from './template';
import { styleLookDifferences } from './styleLook';

/** Two names of a template are the same once trimmed and lower-cased. */
export const sameTemplateName = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

const refuse = (key: string, params: Record<string, string | number> = {}) => new SaidError(`templateRefusal.${key}`, params);
const quoted = (names: readonly string[]) => names.map((n) => `“${n}”`).join(', ');

/** A style the database already has under the template's name, in another look. */
export interface KeptStyle {
  name: string;
  ours: Style;
  theirs: Style;
}

interface Undo {
  /** What the request removes, as the person knows it. */
  what: string;
  run: () => Promise<unknown>;
}

/** The first name not taken among the name, then the name followed by 2, 3, 4 … */
export function uniqueDesignName(name: string, taken: string[]): string {
  let candidate = name;
  for (let n = 2; taken.some((t) => sameTemplateName(t, candidate)); n++) candidate = `${name} ${n}`;
  taken.push(candidate);
  return candidate;
}

const summaryCall = /\b(COUNTOF|SUMOF|AVERAGEOF|LEASTOF|GREATESTOF)\s*\(/i;

/** A numbering placeholder left by desks that could not send counters: not a default of its own. */
function startsOf(field: TemplateField): TemplateField['starts'] | null {
  const starts = field.starts ?? null;
  if (starts && starts.default === 'expression') {
    const text = (starts.sql ?? '').trim();
    if ((text.startsWith('numbered from ') || text.startsWith('the next number: ')) && text.endsWith('(set in Velkora 1.7.4)')) return null;
  }
  return starts;
}

/** The items of a form laid out from rows of field names: a heading, then the rows, then a related panel
 * whose columns are fields of the table at the join's far end. */
export function formItemsFromRows(def: TableDef, form: TemplateForm, far: (join: string) => TableDef | null = () => null): Item[] {
  const items: Item[] = [{ item: 'text', text: form.heading ?? def.display_name, at: { x: 3, y: 2, w: 90, h: 4 }, style: 'heading', style_name: null }];
  let y = 8;
  for (const row of form.rows) {
    const n = row.length;
    if (n === 0) continue;
    const w = Math.floor((90 - 2 * (n - 1)) / n);
    let x = 3;
    let memo = false;
    for (const cell of row) {
      const [name, label] = typeof cell === 'string' ? [cell, null] : cell;
      const field = def.fields.find((f) => sameTemplateName(f.display_name, name));
      if (!field) throw refuse('noField', { field: name, table: def.display_name });
      const isMemo = field.field_type.kind === 'memo';
      memo ||= isMemo;
      items.push({ item: 'field', field: field.ident, at: { x, y, w, h: isMemo ? 14 : 7 }, label, label_at: 'above', style_name: null, via: null, read_only: false, label_width: 'fit' });
      x += w + 2;
    }
    y += memo ? 16 : 9;
  }
  if (form.related) {
    const farDef = far(form.related.join);
    const columns = farDef
      ? form.related.columns.map((name) => {
          const field = farDef.fields.find((f) => sameTemplateName(f.display_name, name));
          if (!field) throw refuse('noField', { field: name, table: farDef.display_name });
          return field.ident;
        })
      : [];
    items.push({ item: 'related', relationship: form.related.join, columns, at: { x: 3, y: y + 1, w: 90, h: 18 }, sort: null, read_only: false });
  }
  return items;
}

/** A criterion of one request made from [field, test, value]. */
export function criterionFromWhere(def: TableDef, where: unknown[]): Criterion {
  const [name, test, value] = where as [string, string, unknown];
  const field = def.fields.find((f) => sameTemplateName(f.display_name, name));
  if (!field) throw refuse('noField', { field: name, table: def.display_name });
  if (!isTestName(test) || test === 'between') throw refuse('noTest', { field: name, test: String(test) });
  if (isBareTest(test)) return { field: field.ident, test };
  // A text test takes plain text, as the engine reads it.
  if (isTextTest(test)) return { field: field.ident, test, value: String(value) };
  const kind = field.field_type.kind;
  const typed: Value =
    typeof value === 'boolean'
      ? { type: 'boolean', value }
      : typeof value === 'number'
        ? kind === 'integer'
          ? { type: 'integer', value }
          : kind === 'decimal'
            ? { type: 'decimal', value: String(value) }
            : { type: 'number', value }
        : kind === 'date'
          ? { type: 'date', value: String(value) }
          : { type: 'text', value: String(value) };
  return { field: field.ident, test, value: typed };
}

/** Names inside a design turned into the idents of the tables the build made. */
class NameMap {
  constructor(
    readonly made: Map<string, TableDef>,
    readonly template: AppTemplate,
  ) {}
  def(table: string): TableDef {
    for (const [name, def] of this.made) if (sameTemplateName(name, table)) return def;
    throw refuse('noTable', { table });
  }
  field(def: TableDef, name: string): string {
    if (name === '_id') return '_id';
    const field = def.fields.find((f) => sameTemplateName(f.display_name, name));
    if (!field) throw refuse('noField', { field: name, table: def.display_name });
    return field.ident;
  }
  far(join: string, def: TableDef): TableDef {
    const found = this.template.joins.find((j) => j.name === join);
    if (!found) throw refuse('noJoin', { join });
    const farName = sameTemplateName(found.from[0] ?? '', def.display_name) ? found.to[0]! : found.from[0]!;
    try {
      return this.def(farName);
    } catch {
      throw refuse('noFarTable', { table: farName, join });
    }
  }
  steps(def: TableDef, steps: readonly Step[]): Step[] {
    return steps.map((step) => {
      if (step.step === 'sort_by' || step.step === 'set_field' || step.step === 'fill_field' || step.step === 'go_to_field') {
        return { ...step, field: this.field(def, step.field) } as Step;
      }
      if (step.step === 'open_table') return { ...step, table: this.def(step.table).ident };
      return step;
    });
  }
  form(def: TableDef, form: Form): Form {
    const items = form.items.map((item): Item => {
      if (item.item === 'field') return { ...item, field: this.field(item.via ? this.far(item.via, def) : def, item.field) };
      if (item.item === 'related') {
        const far = this.far(item.relationship, def);
        return { ...item, columns: item.columns.map((c) => this.field(far, c)), sort: item.sort ? { ...item.sort, field: this.field(far, item.sort.field) } : null };
      }
      if (item.item === 'button') return { ...item, steps: this.steps(def, item.steps) };
      return item;
    });
    return { ...form, items };
  }
}

/**
 * Builds the template; answers the made tables in the template's order. Refusals of the checks change
 * nothing; a failure midway removes what was made and passes the failure on.
 */
export async function buildTemplate(client: EngineClient, template: AppTemplate, keptStyles: KeptStyle[] = []): Promise<TableDef[]> {
  // Checks, before anything is written.
  const apps = await client.apps();
  if (apps.some((a) => sameTemplateName(a.name, template.name) && a.tables.length > 0)) throw refuse('alreadyHere', { name: template.name });
  const listed = await client.tables();
  const shared = new Map<string, TableDef>();
  for (const table of template.tables) {
    const existing = listed.find((t) => sameTemplateName(t.display_name, table.name));
    if (!existing) continue;
    const def = await client.table(existing.ident);
    for (const field of table.fields) {
      const there = def.fields.find((f) => sameTemplateName(f.display_name, field.name));
      if (!there) continue;
      if (field.formula ? !there.calculated : there.calculated || there.field_type.kind !== field.type.kind) {
        throw refuse(field.formula ? 'cannotShareWorked' : 'cannotShare', { name: template.name, table: def.display_name, field: there.display_name });
      }
    }
    shared.set(table.name, def);
  }
  const relationships = await client.relationships();
  const kept = new Set<string>();
  const clashes: string[] = [];
  for (const join of template.joins) {
    const there = relationships.find((r) => sameTemplateName(r.name, join.name));
    if (!there) continue;
    const from = shared.get(template.tables.find((t) => sameTemplateName(t.name, join.from[0] ?? ''))?.name ?? '');
    const to = shared.get(template.tables.find((t) => sameTemplateName(t.name, join.to[0] ?? ''))?.name ?? '');
    const sameFields = (names: string[], wanted: string[]) => names.length === wanted.length && names.every((n, i) => sameTemplateName(n, wanted[i]!));
    const same = from && to && there.from.table === from.ident && there.to.table === to.ident && sameFields(there.from_field_names, join.from.slice(1)) && sameFields(there.to_field_names, join.to.slice(1));
    if (same) kept.add(join.name);
    else clashes.push(there.name);
  }
  if (clashes.length > 0) throw refuse('joinTaken', { joins: quoted(clashes), name: template.name, count: clashes.length });

  const undo: Undo[] = [];
  try {
    return await build(client, template, keptStyles, shared, kept, undo);
  } catch (failure) {
    const left: string[] = [];
    for (const step of [...undo].reverse()) {
      try {
        await step.run();
      } catch {
        left.push(step.what);
      }
    }
    if (left.length === 0) throw failure;
    throw refuse('leftBehind', { failure: messageOf(failure), names: quoted(left), count: left.length });
  }
}

async function build(client: EngineClient, template: AppTemplate, keptStyles: KeptStyle[], shared: Map<string, TableDef>, kept: Set<string>, undo: Undo[]): Promise<TableDef[]> {
  const made = new Map<string, TableDef>();
  const added: [TemplateTable, TemplateField][] = [];

  // 1. Tables: made, or the fields they lack added.
  for (const table of template.tables) {
    const existing = shared.get(table.name);
    if (!existing) {
      const fields = table.fields.filter((f) => !f.formula).map((f) => ({ display_name: f.name, field_type: f.type, required: f.required ?? false, unique: f.unique ?? false, formula: null, default_value: startsOf(f) }));
      let def: TableDef;
      try {
        def = await client.createTable(table.name, fields);
      } catch (failure) {
        if ((failure as { cause?: { error?: string } }).cause?.error === 'conflict') throw refuse('alreadyHere', { name: template.name });
        throw failure;
      }
      undo.push({ what: table.name, run: () => client.dropTable(def.ident) });
      made.set(table.name, def);
      for (const f of table.fields) added.push([table, f]);
      continue;
    }
    let def = existing;
    for (const field of table.fields) {
      if (field.formula || def.fields.some((f) => sameTemplateName(f.display_name, field.name))) continue;
      const plain = { display_name: field.name, field_type: field.type, required: false, unique: false, formula: null, default_value: startsOf(field) };
      def = await (field.unique ? client.addField(def.ident, { ...plain, unique: true }).catch(() => client.addField(def.ident, plain)) : client.addField(def.ident, plain));
      const ident = def.fields.find((f) => sameTemplateName(f.display_name, field.name))?.ident ?? field.name;
      const tableIdent = def.ident;
      undo.push({ what: `${table.name} › ${field.name}`, run: () => client.dropField(tableIdent, ident) });
      added.push([table, field]);
    }
    made.set(table.name, def);
  }
  const names = new NameMap(made, template);
  const fieldOf = (table: TemplateTable, field: TemplateField): FieldDef | undefined => made.get(table.name)?.fields.find((f) => sameTemplateName(f.display_name, field.name));

  // 2. The app, 3. folders, 4. joins.
  await client.saveApp({ name: template.name, tables: template.tables.map((t) => made.get(t.name)!.ident) });
  undo.push({ what: template.name, run: () => client.deleteApp(template.name) });
  for (const table of template.tables) if (!shared.has(table.name) && table.folder) await client.setTableFolder(made.get(table.name)!.ident, table.folder);
  for (const join of template.joins) {
    if (kept.has(join.name)) continue;
    const from = names.def(join.from[0] ?? '');
    const to = names.def(join.to[0] ?? '');
    await client.saveRelationship({ name: join.name, from: { table: from.ident, fields: join.from.slice(1).map((n) => names.field(from, n)) }, to: { table: to.ident, fields: join.to.slice(1).map((n) => names.field(to, n)) } });
    undo.push({ what: join.name, run: () => client.deleteRelationship(join.name, false) });
  }

  // 5. Rules of the added fields.
  for (const [table, field] of added) {
    const rules: RuleInput[] = [];
    if (field.oneOf) rules.push({ rule: 'one_of', values: field.oneOf.map((value) => ({ type: 'text', value })) });
    for (const rule of field.rules ?? []) {
      const from = rule.rule === 'one_of' ? rule.from : null;
      if (rule.rule !== 'one_of' || !from) {
        rules.push(rule);
        continue;
      }
      const def = [...made.entries()].find(([n]) => sameTemplateName(n, from.table))?.[1];
      const ident = def?.fields.find((f) => f.display_name === from.field)?.ident;
      if (!def || !ident) continue;
      const byName = (n: string) => def.fields.find((f) => f.display_name === n)?.ident ?? n;
      const when = from.when ? { ...from.when, field: byName(from.when.field) } : null;
      rules.push({ ...rule, values: [], from: { ...from, table: def.ident, field: ident, when, order_by: from.order_by ? byName(from.order_by) : null } });
    }
    const target = fieldOf(table, field);
    if (rules.length > 0 && target) made.set(table.name, await client.setFieldRules(made.get(table.name)!.ident, target.ident, rules));
  }

  // 6. Worked-out fields: those without summaries first.
  for (const pass of [false, true]) {
    for (const table of template.tables) {
      for (const field of table.fields) {
        if (!field.formula || summaryCall.test(field.formula) !== pass) continue;
        const def = made.get(table.name)!;
        if (def.fields.some((f) => sameTemplateName(f.display_name, field.name))) continue;
        const plain = { display_name: field.name, field_type: field.type, required: false, unique: false, formula: field.formula, default_value: null };
        const next = await (!pass && field.unique ? client.addField(def.ident, { ...plain, unique: true }).catch(() => client.addField(def.ident, plain)) : client.addField(def.ident, plain));
        made.set(table.name, next);
        if (shared.has(table.name)) {
          const ident = next.fields.find((f) => sameTemplateName(f.display_name, field.name))?.ident ?? field.name;
          undo.push({ what: `${table.name} › ${field.name}`, run: () => client.dropField(def.ident, ident) });
          added.push([table, field]);
        }
      }
    }
  }

  // 7. Unique groups.
  for (const table of template.tables) {
    if (shared.has(table.name)) continue;
    for (const group of table.uniqueTogether ?? []) {
      const def = made.get(table.name)!;
      await client.addUniqueTogether(def.ident, group.map((n) => names.field(def, n)));
    }
  }

  // 8. Styles: one of the same name is kept, and reported when it looks otherwise.
  if (template.styles && template.styles.length > 0) {
    const theirs = (await client.styles()).map((s) => s.style);
    for (const style of template.styles) {
      const there = theirs.find((s) => s.name === style.name);
      if (there) {
        if (styleLookDifferences(there, style)[0].length > 0) keptStyles.push({ name: there.name, ours: there, theirs: style });
        continue;
      }
      await client.saveStyle(style, null);
      undo.push({ what: style.name, run: () => client.deleteStyle(style.name) });
    }
  }

  // 9–11. Display settings, counters and highlights of the added fields.
  for (const [table, field] of added) {
    const target = fieldOf(table, field);
    if (!target) continue;
    const ident = made.get(table.name)!.ident;
    if (field.shown && Object.keys(field.shown).length > 0) made.set(table.name, await client.setFieldShown(ident, target.ident, field.shown, target.field_type));
    if (field.counts) made.set(table.name, await client.setFieldDefault(ident, target.ident, null, field.counts));
    if (field.highlights && field.highlights.length > 0) {
      await client.setFieldFormatting(ident, target.ident, field.highlights);
      undo.push({ what: `${table.name} › ${field.name}`, run: () => client.setFieldFormatting(ident, target.ident, []) });
    }
  }

  // 13. Names not yet taken, per table for finds, forms, macros and grids, per database for reports and worksheets.
  const takenOf = new Map<string, string[]>();
  const taken = async (kind: string, table: string, list: () => Promise<string[]>) => {
    const key = `${kind}\u0000${table}`;
    if (!takenOf.has(key)) takenOf.set(key, await list().catch(() => []));
    return takenOf.get(key)!;
  };
  const given = new Map<string, string>();
  const give = async (kind: string, table: string, name: string, list: () => Promise<string[]>) => {
    const name2 = uniqueDesignName(name, await taken(kind, table, list));
    given.set(`${kind}\u0000${table}\u0000${name}`, name2);
    return name2;
  };

  // 14. Finds.
  for (const find of template.finds ?? []) {
    const def = names.def(find.table);
    const name = await give('find', def.ident, find.name, async () => (await client.finds(def.ident)).map((f) => f.name));
    const body: FindInput = find.exact ?? { requests: [{ omit: false, criteria: find.where.map((w) => criterionFromWhere(def, w)) }] };
    await client.saveFind(def.ident, name, body);
    undo.push({ what: name, run: () => client.deleteFind(def.ident, name) });
  }
  // 15. Grids.
  for (const grid of template.grids ?? []) {
    const def = names.def(grid.table);
    const name = await give('grid', def.ident, grid.name, async () => (await client.grids(def.ident)).map((g) => g.grid.name));
    await client.saveGrid(def.ident, { name, columns: grid.columns.map((c) => ({ field: names.field(def, c.field), ...(c.width ? { width: c.width } : {}) })) });
    undo.push({ what: name, run: () => client.deleteGrid(def.ident, name) });
  }
  // 16. Reports, through the engine's reports; 17. worksheets.
  for (const report of template.reports ?? []) {
    const def = names.def(report.table);
    const name = await give('report', '', report.name, async () => (await client.reports()).map((r) => r.report.name));
    const findName = report.records ? (given.get(`find\u0000${def.ident}\u0000${report.records}`) ?? report.records) : null;
    const body: ReportInput = report.exact
      ? { ...report.exact, name }
      : {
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
          records: findName ? { records: 'saved', value: findName } : { records: 'all' },
          sort: sortOf(def, names, report.sort ?? []),
          parameters: [],
        };
    await client.saveReport(body, report.folder ?? null);
    undo.push({ what: name, run: () => client.deleteReport(name) });
    if (report.pin) await client.pinReport(name);
  }
  for (const query of template.queries ?? []) {
    const def = names.def(query.table);
    const name = await give('query', '', query.name, async () => (await client.queries()).map((q) => q.name));
    const body: QueryInput = query.exact ?? {
      table: def.ident,
      group_by: query.groupBy.map((g) => names.field(def, g)),
      summaries: query.summaries.map(([f, summary]) => ({ field: names.field(def, f), summary, label: null })),
      find: null,
      sort: [],
    };
    await client.saveQuery(name, body);
    undo.push({ what: name, run: () => client.deleteQuery(name) });
    if (query.pin) await client.pinQuery(name);
  }
  // 18. Macros; 19. forms.
  for (const macro of template.macros ?? []) {
    const def = names.def(macro.table);
    const name = await give('macro', def.ident, macro.name, async () => (await client.macros(def.ident)).map((m) => m.macro.name));
    await client.saveMacro(def.ident, { name, steps: names.steps(def, macro.steps) });
    undo.push({ what: name, run: () => client.deleteMacro(def.ident, name) });
  }
  for (const form of template.forms ?? []) {
    const def = names.def(form.table);
    const name = await give('form', def.ident, form.name, async () => (await client.forms(def.ident)).map((f) => f.form.name));
    const body: Form = form.exact ? { ...names.form(def, form.exact), name } : { name, width: 96, items: formItemsFromRows(def, form, (join) => names.far(join, def)), when_opened: null, when_new: null };
    await client.saveForm(def.ident, body);
    undo.push({ what: name, run: () => client.deleteForm(def.ident, name) });
  }
  return template.tables.map((t) => made.get(t.name)!);
}

function sortOf(def: TableDef, names: NameMap, sort: (string | boolean)[]): { field: string; descending: boolean }[] {
  const out: { field: string; descending: boolean }[] = [];
  for (const part of sort) {
    if (typeof part === 'string') out.push({ field: names.field(def, part), descending: false });
    else if (part && out.length > 0) out[out.length - 1]!.descending = true;
  }
  return out;
}
