// What a template's build has made so far, read by each of its steps, and how to take it back.
import type { EngineClient } from '../../engine/client';
import type { FieldDef, TableDef } from '../../wire/generated/commands';
import type { AppTemplate, TemplateField, TemplateTable } from './template';
import { sameTemplateName, TemplateNameMap, type NamedTable } from './nameMap';
import { refuse } from './templateRefusal';

/** One request that takes back something the build made. */
export interface Undo {
  /** What the request removes, as the person knows it. */
  what: string;
  run: () => Promise<unknown>;
}

export class Building {
  /** Each template table as the database last answered it, made or shared, by the template's name. */
  readonly made = new Map<string, TableDef>();
  /** The fields the build added, with their tables: those whose rules, looks and counters it sets. */
  readonly added: [TemplateTable, TemplateField][] = [];
  /** The variables of each table by its ident; they ride along as its fields, so that names in finds,
   * forms and steps reach them too. */
  readonly carried = new Map<string, NamedTable['fields']>();
  readonly names: TemplateNameMap;
  /** What was made, oldest first. */
  readonly undo: Undo[] = [];

  constructor(
    readonly client: EngineClient,
    readonly template: AppTemplate,
    /** The tables the database already had under the template's names. */
    readonly shared: Map<string, TableDef>,
  ) {
    this.names = new TemplateNameMap('ident', () => this.named(), template.joins);
  }

  /** Notes how to take back what was just made. */
  undoing(what: string, run: () => Promise<unknown>): void {
    this.undo.push({ what, run });
  }

  /** The made field of a template field, once its table has it. */
  fieldOf(table: TemplateTable, field: TemplateField): FieldDef | undefined {
    return this.made.get(table.name)?.fields.find((f) => sameTemplateName(f.display_name, field.name));
  }

  /** The made table of a template table name. */
  tableOf(table: string): TableDef {
    for (const [name, def] of this.made) if (sameTemplateName(name, table)) return def;
    throw refuse('noTable', { table });
  }

  *named(): Iterable<NamedTable> {
    for (const def of this.made.values()) yield { ...def, fields: [...def.fields, ...(this.carried.get(def.ident) ?? [])] };
  }
}
