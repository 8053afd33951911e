// Building a template into the open database through engine requests: checked first, and when a step
// fails, what was made is removed again, newest first, naming whatever could not be removed.
import type { EngineClient } from '../../engine/client';
import { messageOf } from '../../engine/said';
import type {
  FieldDef,
  FindInput,
  QueryInput,
  ReportInput,
  Form,
  Item,
  RuleInput,
  Step,
  Style,
  TableDef,
  Value,
  Variable,
} from '../../wire/generated/commands';
import type { AppTemplate, TemplateField, TemplateForm, TemplateTable } from './template';
import { styleLookDifferences } from './styleLook';
import { sameTemplateName, TemplateNameMap, type NamedTable } from './nameMap';
import { suitedShown } from './shown';
import { refuse } from './templateRefusal';
import { criterionFromWhere, formItemsFromRows, startsOf, summaryCall } from './templateItems';
import { giveNames, joinFar, uniqueDesignName } from './givenNames';
import { setUpTemplateMessages } from './templateMessages';

export { sameTemplateName, criterionFromWhere, formItemsFromRows, uniqueDesignName };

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
    const same =
      from &&
      to &&
      there.from.table === from.ident &&
      there.to.table === to.ident &&
      sameFields(there.from_field_names, join.from.slice(1)) &&
      sameFields(there.to_field_names, join.to.slice(1));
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

async function build(
  client: EngineClient,
  template: AppTemplate,
  keptStyles: KeptStyle[],
  shared: Map<string, TableDef>,
  kept: Set<string>,
  undo: Undo[],
): Promise<TableDef[]> {
  const made = new Map<string, TableDef>();
  const added: [TemplateTable, TemplateField][] = [];

  // 1. Tables: made, or the fields they lack added.
  for (const table of template.tables) {
    const existing = shared.get(table.name);
    if (!existing) {
      const fields = table.fields
        .filter((f) => !f.formula)
        .map((f) => ({
          display_name: f.name,
          field_type: f.type,
          required: f.required ?? false,
          unique: f.unique ?? false,
          formula: null,
          default_value: startsOf(f),
        }));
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
      def = await (field.unique
        ? client.addField(def.ident, { ...plain, unique: true }).catch(() => client.addField(def.ident, plain))
        : client.addField(def.ident, plain));
      const ident = def.fields.find((f) => sameTemplateName(f.display_name, field.name))?.ident ?? field.name;
      const tableIdent = def.ident;
      undo.push({ what: `${table.name} › ${field.name}`, run: () => client.dropField(tableIdent, ident) });
      added.push([table, field]);
    }
    made.set(table.name, def);
  }
  // Variables ride along as fields of their table, so names in finds, forms and steps reach them too.
  const carried = new Map<string, NamedTable['fields']>();
  const named = function* (): Iterable<NamedTable> {
    for (const def of made.values()) yield { ...def, fields: [...def.fields, ...(carried.get(def.ident) ?? [])] };
  };
  const names = new TemplateNameMap('ident', named, template.joins);
  const fieldOf = (table: TemplateTable, field: TemplateField): FieldDef | undefined =>
    made.get(table.name)?.fields.find((f) => sameTemplateName(f.display_name, field.name));

  // 2. The app, 3. folders, 4. joins.
  await client.saveApp({ name: template.name, tables: template.tables.map((t) => made.get(t.name)!.ident) });
  undo.push({ what: template.name, run: () => client.deleteApp(template.name) });
  for (const table of template.tables) if (!shared.has(table.name) && table.folder) await client.setTableFolder(made.get(table.name)!.ident, table.folder);
  for (const join of template.joins) {
    if (kept.has(join.name)) continue;
    const from = names.def(join.from[0] ?? '');
    const to = names.def(join.to[0] ?? '');
    await client.saveRelationship({
      name: join.name,
      from: { table: from.ident, fields: join.from.slice(1).map((n) => names.field(from, n)) },
      to: { table: to.ident, fields: join.to.slice(1).map((n) => names.field(to, n)) },
    });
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
        const next = await (!pass && field.unique
          ? client.addField(def.ident, { ...plain, unique: true }).catch(() => client.addField(def.ident, plain))
          : client.addField(def.ident, plain));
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
      await client.addUniqueTogether(
        def.ident,
        group.map((n) => names.field(def, n)),
      );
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
    const shown = suitedShown(field.shown, target.field_type);
    if (shown) made.set(table.name, await client.setFieldShown(ident, target.ident, shown, target.field_type));
    if (field.counts) made.set(table.name, await client.setFieldDefault(ident, target.ident, null, field.counts));
    if (field.highlights && field.highlights.length > 0) {
      await client.setFieldFormatting(ident, target.ident, field.highlights);
      undo.push({ what: `${table.name} › ${field.name}`, run: () => client.setFieldFormatting(ident, target.ident, []) });
    }
  }

  // 12. Variables; one of the same name already there is left as it is.
  const listedVariables = new Map<string, Variable[]>();
  for (const variable of template.variables ?? []) {
    const def = names.def(variable.table);
    if (!listedVariables.has(def.ident)) {
      const there = await client.variables(def.ident);
      listedVariables.set(def.ident, there);
      carried.set(
        def.ident,
        there.map((v) => ({ ident: v.ident, display_name: v.name })),
      );
    }
    if (listedVariables.get(def.ident)!.some((v) => sameTemplateName(v.name, variable.name))) continue;
    const saved = await client.saveVariable(def.ident, null, variable.name, variable.field_type, (variable.starts ?? null) as Value | null);
    undo.push({ what: variable.name, run: () => client.deleteVariable(def.ident, saved.ident) });
    listedVariables.get(def.ident)!.push(saved);
    carried.set(def.ident, [...(carried.get(def.ident) ?? []), { ident: saved.ident, display_name: saved.name }]);
  }

  // 13. Every design's name, given before any is saved so that steps can name designs saved later.
  const given = await giveNames(client, template, names);
  const turn = (def: NamedTable, table: string, steps: readonly Step[]) => given.steps(table, names.steps(def, steps));

  // 14. Finds.
  for (const find of template.finds ?? []) {
    const def = names.def(find.table);
    const name = given.of('find', find.table, find.name);
    const body: FindInput = find.exact
      ? names.find(def, find.exact)
      : { requests: [{ omit: false, criteria: find.where.map((w) => criterionFromWhere(tableOf(made, find.table), w)) }] };
    await client.saveFind(def.ident, name, body);
    undo.push({ what: name, run: () => client.deleteFind(def.ident, name) });
  }
  // 15. Grids.
  for (const grid of template.grids ?? []) {
    const def = names.def(grid.table);
    const name = given.of('grid', grid.table, grid.name);
    await client.saveGrid(def.ident, {
      name,
      columns: grid.columns.map((c) => ({ field: names.field(def, c.field), ...(c.width ? { width: c.width } : {}) })),
    });
    undo.push({ what: name, run: () => client.deleteGrid(def.ident, name) });
  }
  // 16. Reports, through the engine's reports; 17. worksheets.
  for (const report of template.reports ?? []) {
    const def = names.def(report.table);
    const name = given.of('report', '', report.name);
    const findName = (find: string) => given.of('find', report.table, find);
    let body: ReportInput;
    if (report.exact) {
      body = { ...names.report({ ...report.exact, table: report.table }), name };
      if (body.records?.records === 'saved') body.records = { records: 'saved', value: findName(body.records.value) };
    } else {
      body = {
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
    await client.saveReport(body, report.folder ?? null);
    undo.push({ what: name, run: () => client.deleteReport(name) });
    if (report.pin) await client.pinReport(name);
  }
  for (const query of template.queries ?? []) {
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
    undo.push({ what: name, run: () => client.deleteQuery(name) });
    if (query.pin) await client.pinQuery(name);
  }

  // 18. Macros in waves, a macro after those it runs, without the steps that open forms not saved yet.
  const opensForm = formOpener(template);
  const heldBack: { def: NamedTable; name: string; steps: Step[] }[] = [];
  for (const wave of waves(template.macros ?? [], (m, rest) =>
    calledMacros(m.steps).some((c) => rest.some((r) => r !== m && r.table === m.table && r.name === c)),
  )) {
    for (const macro of wave.items) {
      const def = names.def(macro.table);
      const name = given.of('macro', macro.table, macro.name);
      const kept = macro.steps.filter((s) => !opensForm(macro.table, s));
      await client.saveMacro(def.ident, { name, steps: turn(def, macro.table, kept) });
      undo.push({ what: name, run: () => client.deleteMacro(def.ident, name) });
      if (kept.length < macro.steps.length) heldBack.push({ def, name, steps: turn(def, macro.table, macro.steps) });
    }
  }
  // 19. Forms in waves, a form after those its buttons open; forms that open each other are saved
  // first without their buttons and then again with them.
  const buttonsOf = (form: TemplateForm) => (form.exact?.items ?? []).flatMap((i) => (i.item === 'button' ? i.steps : []));
  const opened = (form: TemplateForm) => formsOpened(template, form.table, buttonsOf(form));
  for (const wave of waves(template.forms ?? [], (f, rest) => opened(f).some((o) => o !== f && rest.includes(o)))) {
    const again: { def: NamedTable; name: string; body: Form }[] = [];
    for (const form of wave.items) {
      const def = names.def(form.table);
      const name = given.of('form', form.table, form.name);
      let body: Form;
      if (form.exact) {
        const exact = names.form(def, form.exact);
        const macro = (m: string | null) => (m === null ? null : given.of('macro', form.table, m));
        body = {
          ...exact,
          name,
          when_opened: macro(exact.when_opened),
          when_new: macro(exact.when_new),
          items: exact.items.map((i): Item => (i.item === 'button' ? { ...i, steps: given.steps(form.table, i.steps) } : i)),
        };
      } else {
        body = {
          name,
          width: 96,
          items: formItemsFromRows(tableOf(made, form.table), form, (join) => names.far(join, def)),
          when_opened: null,
          when_new: null,
        };
      }
      const hasButtons = body.items.some((i) => i.item === 'button');
      const first = wave.all && hasButtons ? { ...body, items: body.items.filter((i) => i.item !== 'button') } : body;
      await client.saveForm(def.ident, first);
      undo.push({ what: name, run: () => client.deleteForm(def.ident, name) });
      if (first !== body) again.push({ def, name, body });
    }
    for (const form of again) await client.saveForm(form.def.ident, form.body, form.name);
  }
  // 20. The macros that lost steps get them back now that the forms are there.
  for (const macro of heldBack) await client.saveMacro(macro.def.ident, { name: macro.name, steps: macro.steps }, macro.name);

  // 21. Message tables.
  if ((template.messages ?? []).length > 0) await setUpTemplateMessages(client, template, names);
  return template.tables.map((t) => made.get(t.name)!);
}

/** The made table of a template table name. */
function tableOf(made: Map<string, TableDef>, table: string): TableDef {
  for (const [name, def] of made) if (sameTemplateName(name, table)) return def;
  throw refuse('noTable', { table });
}

/** The template forms a list of steps of `table` opens. */
function formsOpened(template: AppTemplate, table: string, steps: readonly Step[]): TemplateForm[] {
  const formOf = (of: string, name: string | null) =>
    name === null ? undefined : (template.forms ?? []).find((f) => sameTemplateName(f.table, of) && f.name === name);
  const out: TemplateForm[] = [];
  for (const step of steps) {
    let form: TemplateForm | undefined;
    if (step.step === 'show_form') form = formOf(table, step.form);
    else if (step.step === 'open_table') form = formOf(step.table, step.form);
    else if (step.step === 'show_related') {
      const far = joinFar(template, step.relationship, table);
      form = far === undefined ? undefined : formOf(far, step.form);
    } else if (step.step === 'only_if' && step.variable_step) form = formsOpened(template, table, [step.variable_step])[0];
    if (form) out.push(form);
  }
  return out;
}

const formOpener = (template: AppTemplate) => (table: string, step: Step) => formsOpened(template, table, [step]).length > 0;

/** The macros a list of steps runs. */
function calledMacros(steps: readonly Step[]): string[] {
  return steps.flatMap((s) =>
    s.step === 'run_macro' || s.step === 'for_each_record'
      ? [s.name]
      : s.step === 'run_macro_if'
        ? [s.then, ...(s.otherwise === null ? [] : [s.otherwise])]
        : [],
  );
}

/** Designs in waves: each wave those that wait for none of the rest; when every one waits, all of them. */
function waves<T>(designs: readonly T[], waits: (design: T, rest: readonly T[]) => boolean): { items: T[]; all: boolean }[] {
  const out: { items: T[]; all: boolean }[] = [];
  let rest = [...designs];
  while (rest.length > 0) {
    const ready = rest.filter((d) => !waits(d, rest));
    const all = ready.length === 0;
    const items = all ? rest : ready;
    out.push({ items, all });
    rest = rest.filter((d) => !items.includes(d));
  }
  return out;
}

function sortOf(def: NamedTable, names: TemplateNameMap, sort: (string | boolean)[]): { field: string; descending: boolean }[] {
  const out: { field: string; descending: boolean }[] = [];
  for (const part of sort) {
    if (typeof part === 'string') out.push({ field: names.field(def, part), descending: false });
    else if (part && out.length > 0) out[out.length - 1]!.descending = true;
  }
  return out;
}
