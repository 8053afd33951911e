// The steps of a template's build that make its tables and fields: the tables made or the fields they lack
// added, then the added fields' rules, the worked-out fields, the unique groups and the fields' settings.
import type { NewField, RuleInput, TableDef } from '../../wire/generated/commands';
import type { TemplateField, TemplateTable } from './template';
import type { Building } from './building';
import { sameTemplateName } from './nameMap';
import { suitedShown } from './shown';
import { refuse } from './templateRefusal';
import { startsOf, summaryCall } from './templateItems';

/** Each table made, or the fields a shared one lacks added; worked-out fields wait for `addWorkedOutFields`. */
export async function makeTables(b: Building): Promise<void> {
  for (const table of b.template.tables) {
    const existing = b.shared.get(table.name);
    if (existing) await addMissingFields(b, table, existing);
    else await makeTable(b, table);
  }
}

async function makeTable(b: Building, table: TemplateTable): Promise<void> {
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
    def = await b.client.createTable(table.name, fields);
  } catch (failure) {
    if ((failure as { cause?: { error?: string } }).cause?.error === 'conflict') throw refuse('alreadyHere', { name: b.template.name });
    throw failure;
  }
  b.undoing(table.name, () => b.client.dropTable(def.ident));
  b.made.set(table.name, def);
  for (const f of table.fields) b.added.push([table, f]);
}

async function addMissingFields(b: Building, table: TemplateTable, existing: TableDef): Promise<void> {
  let def = existing;
  for (const field of table.fields) {
    if (field.formula || def.fields.some((f) => sameTemplateName(f.display_name, field.name))) continue;
    const plain = { display_name: field.name, field_type: field.type, required: false, unique: false, formula: null, default_value: startsOf(field) };
    def = await addFieldUniqueIfItCan(b, def.ident, plain, field.unique ?? false);
    const ident = def.fields.find((f) => sameTemplateName(f.display_name, field.name))?.ident ?? field.name;
    const tableIdent = def.ident;
    b.undoing(`${table.name} › ${field.name}`, () => b.client.dropField(tableIdent, ident));
    b.added.push([table, field]);
  }
  b.made.set(table.name, def);
}

/** Adds a field, unique when asked and the records there allow it, else as it is. */
function addFieldUniqueIfItCan(b: Building, table: string, plain: NewField, unique: boolean): Promise<TableDef> {
  return unique ? b.client.addField(table, { ...plain, unique: true }).catch(() => b.client.addField(table, plain)) : b.client.addField(table, plain);
}

/** The rules of the added fields, a list drawn from another table pointed at its made table. */
export async function addFieldRules(b: Building): Promise<void> {
  for (const [table, field] of b.added) {
    const rules = rulesOf(b, field);
    const target = b.fieldOf(table, field);
    if (rules.length > 0 && target) b.made.set(table.name, await b.client.setFieldRules(b.made.get(table.name)!.ident, target.ident, rules));
  }
}

function rulesOf(b: Building, field: TemplateField): RuleInput[] {
  const rules: RuleInput[] = [];
  if (field.oneOf) rules.push({ rule: 'one_of', values: field.oneOf.map((value) => ({ type: 'text', value })) });
  for (const rule of field.rules ?? []) {
    const from = rule.rule === 'one_of' ? rule.from : null;
    if (rule.rule !== 'one_of' || !from) {
      rules.push(rule);
      continue;
    }
    const def = [...b.made.entries()].find(([n]) => sameTemplateName(n, from.table))?.[1];
    const ident = def?.fields.find((f) => f.display_name === from.field)?.ident;
    if (!def || !ident) continue;
    const byName = (n: string) => def.fields.find((f) => f.display_name === n)?.ident ?? n;
    const when = from.when ? { ...from.when, field: byName(from.when.field) } : null;
    rules.push({ ...rule, values: [], from: { ...from, table: def.ident, field: ident, when, order_by: from.order_by ? byName(from.order_by) : null } });
  }
  return rules;
}

/** The worked-out fields a table lacks: those without summaries first, as a summary may read the others. */
export async function addWorkedOutFields(b: Building): Promise<void> {
  for (const pass of [false, true]) {
    for (const table of b.template.tables) {
      for (const field of table.fields) {
        if (!field.formula || summaryCall.test(field.formula) !== pass) continue;
        const def = b.made.get(table.name)!;
        if (def.fields.some((f) => sameTemplateName(f.display_name, field.name))) continue;
        const plain = { display_name: field.name, field_type: field.type, required: false, unique: false, formula: field.formula, default_value: null };
        const next = await addFieldUniqueIfItCan(b, def.ident, plain, !pass && (field.unique ?? false));
        b.made.set(table.name, next);
        if (b.shared.has(table.name)) {
          const ident = next.fields.find((f) => sameTemplateName(f.display_name, field.name))?.ident ?? field.name;
          b.undoing(`${table.name} › ${field.name}`, () => b.client.dropField(def.ident, ident));
          b.added.push([table, field]);
        }
      }
    }
  }
}

/** The unique groups of the tables the build made (a shared table keeps its own). */
export async function addUniqueGroups(b: Building): Promise<void> {
  for (const table of b.template.tables) {
    if (b.shared.has(table.name)) continue;
    for (const group of table.uniqueTogether ?? []) {
      const def = b.made.get(table.name)!;
      await b.client.addUniqueTogether(
        def.ident,
        group.map((n) => b.names.field(def, n)),
      );
    }
  }
}

/** The display settings, counters and highlights of the added fields. */
export async function setFieldSettings(b: Building): Promise<void> {
  for (const [table, field] of b.added) {
    const target = b.fieldOf(table, field);
    if (!target) continue;
    const ident = b.made.get(table.name)!.ident;
    const shown = suitedShown(field.shown, target.field_type);
    if (shown) b.made.set(table.name, await b.client.setFieldShown(ident, target.ident, shown, target.field_type));
    if (field.counts) b.made.set(table.name, await b.client.setFieldDefault(ident, target.ident, null, field.counts));
    if (field.highlights && field.highlights.length > 0) {
      await b.client.setFieldFormatting(ident, target.ident, field.highlights);
      b.undoing(`${table.name} › ${field.name}`, () => b.client.setFieldFormatting(ident, target.ident, []));
    }
  }
}
