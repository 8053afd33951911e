// The checks a template's build makes before anything is written: the app is not there already, a table
// the database has under a template's name can take the template's fields, and a join of the same name
// is the template's own.
import type { EngineClient } from '../../engine/client';
import type { TableDef } from '../../wire/generated/commands';
import type { AppTemplate } from './template';
import { sameTemplateName } from './nameMap';
import { refuse } from './templateRefusal';

export const quoted = (names: readonly string[]) => names.map((n) => `“${n}”`).join(', ');

/** What the build may go on with: the tables it shares, by template name, and the joins it keeps. */
export interface TemplateFits {
  shared: Map<string, TableDef>;
  kept: Set<string>;
}

/** Refuses a template the database cannot take; reads, and changes nothing. */
export async function checkTemplateFits(client: EngineClient, template: AppTemplate): Promise<TemplateFits> {
  const apps = await client.apps();
  if (apps.some((a) => sameTemplateName(a.name, template.name) && a.tables.length > 0)) throw refuse('alreadyHere', { name: template.name });
  const shared = await sharedTables(client, template);
  return { shared, kept: await keptJoins(client, template, shared) };
}

/** The tables already there under a template table's name, each refused when a field of the same name is of
 * another kind (or worked out on one side only). */
async function sharedTables(client: EngineClient, template: AppTemplate): Promise<Map<string, TableDef>> {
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
  return shared;
}

/** The template's joins already there, the same tables by the same fields; one of another shape is refused. */
async function keptJoins(client: EngineClient, template: AppTemplate, shared: Map<string, TableDef>): Promise<Set<string>> {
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
  return kept;
}
