// The steps of a template's build that place its tables: the app that lists them, their folders, the joins
// between them, the styles their designs use and the variables they carry.
import type { Style, Value, Variable } from '../../wire/generated/commands';
import type { Building } from './building';
import { sameTemplateName } from './nameMap';
import { styleLookDifferences } from './styleLook';

/** A style the database already has under the template's name, in another look. */
export interface KeptStyle {
  name: string;
  ours: Style;
  theirs: Style;
}

/** The app of the template's tables, the folders of the tables it made, and the joins it does not keep. */
export async function saveAppAndJoins(b: Building, kept: Set<string>): Promise<void> {
  const { client, template, made, names } = b;
  await client.saveApp({ name: template.name, tables: template.tables.map((t) => made.get(t.name)!.ident) });
  b.undoing(template.name, () => client.deleteApp(template.name));
  for (const table of template.tables) if (!b.shared.has(table.name) && table.folder) await client.setTableFolder(made.get(table.name)!.ident, table.folder);
  for (const join of template.joins) {
    if (kept.has(join.name)) continue;
    const from = names.def(join.from[0] ?? '');
    const to = names.def(join.to[0] ?? '');
    await client.saveRelationship({
      name: join.name,
      from: { table: from.ident, fields: join.from.slice(1).map((n) => names.field(from, n)) },
      to: { table: to.ident, fields: join.to.slice(1).map((n) => names.field(to, n)) },
    });
    b.undoing(join.name, () => client.deleteRelationship(join.name, false));
  }
}

/** The template's styles; one of the same name is kept, and named in `keptStyles` when it looks otherwise. */
export async function saveStyles(b: Building, keptStyles: KeptStyle[]): Promise<void> {
  const styles = b.template.styles ?? [];
  if (styles.length === 0) return;
  const theirs = (await b.client.styles()).map((s) => s.style);
  for (const style of styles) {
    const there = theirs.find((s) => s.name === style.name);
    if (there) {
      if (styleLookDifferences(there, style)[0].length > 0) keptStyles.push({ name: there.name, ours: there, theirs: style });
      continue;
    }
    await b.client.saveStyle(style, null);
    b.undoing(style.name, () => b.client.deleteStyle(style.name));
  }
}

/** The template's variables; one of the same name already there is left as it is. */
export async function addVariables(b: Building): Promise<void> {
  const { client, carried } = b;
  const listed = new Map<string, Variable[]>();
  for (const variable of b.template.variables ?? []) {
    const def = b.names.def(variable.table);
    if (!listed.has(def.ident)) {
      const there = await client.variables(def.ident);
      listed.set(def.ident, there);
      carried.set(
        def.ident,
        there.map((v) => ({ ident: v.ident, display_name: v.name })),
      );
    }
    if (listed.get(def.ident)!.some((v) => sameTemplateName(v.name, variable.name))) continue;
    const saved = await client.saveVariable(def.ident, null, variable.name, variable.field_type, (variable.starts ?? null) as Value | null);
    b.undoing(variable.name, () => client.deleteVariable(def.ident, saved.ident));
    listed.get(def.ident)!.push(saved);
    carried.set(def.ident, [...(carried.get(def.ident) ?? []), { ident: saved.ident, display_name: saved.name }]);
  }
}
