// The names inside a template's designs turned into the idents of a database's tables and back: one map,
// so that what the export writes by name the build reads back to the same designs.
import { SaidError } from '../../engine/errors';
import type { Criterion, FindInput, Form, Item, LayoutInput, QueryInput, ReportInput, Step, TotalInput } from '../../wire/generated/commands';
import type { TemplateJoin } from './template';

/** Two names of a template are the same once trimmed and lower-cased; a file may hold anything where a
 * name belongs, and what is not a text names nothing. */
export const sameTemplateName = (a: string, b: string) => typeof a === 'string' && typeof b === 'string' && a.trim().toLowerCase() === b.trim().toLowerCase();

/** A table as far as names go: its fields, and the variables it carries, each with ident and name. */
export interface NamedTable {
  ident: string;
  display_name: string;
  fields: readonly { ident: string; display_name: string }[];
}

/** `ident` turns names into idents (building), `name` idents into names (exporting). */
export type NameMode = 'ident' | 'name';

const refuse = (key: string, params: Record<string, unknown>) =>
  new SaidError(`templateRefusal.${key}`, Object.fromEntries(Object.entries(params).map(([k, v]) => [k, String(v)])));

export class TemplateNameMap {
  constructor(
    readonly mode: NameMode,
    private readonly tables: () => Iterable<NamedTable>,
    private readonly joins: readonly TemplateJoin[],
  ) {}

  /** The table a design names: by name when building, by ident when exporting. */
  def(table: string): NamedTable {
    for (const def of this.tables()) if (this.mode === 'ident' ? sameTemplateName(def.display_name, table) : def.ident === table) return def;
    throw refuse('noTable', { table });
  }

  table(table: string): string {
    const def = this.def(table);
    return this.mode === 'ident' ? def.ident : def.display_name;
  }

  field(def: NamedTable, field: string): string {
    // The record id is "_id" on both sides; a field of the person's own called "ID" has the ident "id".
    if (field === '_id') return '_id';
    const found = def.fields.find((f) => (this.mode === 'ident' ? sameTemplateName(f.display_name, field) : f.ident === field));
    if (!found) throw refuse('noField', { field, table: def.display_name });
    // A field of the person's own named "_id" would come back as the record id: it cannot be written by name.
    if (this.mode === 'name' && sameTemplateName(found.display_name, '_id')) throw refuse('idName', { field: found.display_name, table: def.display_name });
    return this.mode === 'ident' ? found.ident : found.display_name;
  }

  /** The table at the other end of one of the template's joins, seen from `def`. */
  far(join: string, def: NamedTable): NamedTable {
    const found = this.joins.find((j) => j.name === join);
    if (!found) throw refuse('noJoin', { join });
    const farName = sameTemplateName(found.from[0] ?? '', def.display_name) ? (found.to[0] ?? '') : (found.from[0] ?? '');
    for (const table of this.tables()) if (sameTemplateName(table.display_name, farName)) return table;
    throw refuse('noFarTable', { table: farName, join });
  }

  criterion(def: NamedTable, c: Criterion): Criterion {
    const out: Criterion = { ...c, field: this.field(c.via ? this.far(c.via, def) : def, c.field) };
    if (typeof c.variable === 'string') out.variable = this.field(def, c.variable);
    return out;
  }

  find(def: NamedTable, find: FindInput): FindInput {
    return { ...find, requests: (find.requests ?? []).map((r) => ({ ...r, criteria: (r.criteria ?? []).map((c) => this.criterion(def, c)) })) };
  }

  step(def: NamedTable, step: Step): Step {
    switch (step.step) {
      case 'sort_by':
      case 'set_field':
      case 'fill_field':
      case 'go_to_field':
        return { ...step, field: this.field(def, step.field) };
      case 'open_table':
        return { ...step, table: this.table(step.table) };
      case 'only_if':
        return step.variable_step ? { ...step, variable_step: this.step(def, step.variable_step) } : step;
      default:
        return step;
    }
  }

  steps(def: NamedTable, steps: readonly Step[]): Step[] {
    return steps.map((s) => this.step(def, s));
  }

  item(def: NamedTable, item: Item): Item {
    switch (item.item) {
      case 'field':
        return { ...item, field: this.field(item.via ? this.far(item.via, def) : def, item.field) };
      case 'related': {
        const far = this.far(item.relationship, def);
        return {
          ...item,
          columns: item.columns.map((c) => this.field(far, c)),
          sort: item.sort ? { ...item.sort, field: this.field(far, item.sort.field) } : null,
        };
      }
      case 'button':
        return { ...item, steps: this.steps(def, item.steps) };
      case 'text':
        return item.variable ? { ...item, variable: { ...item.variable, ident: this.field(def, item.variable.ident) } } : item;
      default:
        return item;
    }
  }

  form(def: NamedTable, form: Form): Form {
    return { ...form, items: form.items.map((i) => this.item(def, i)) };
  }

  #total<T extends TotalInput>(def: NamedTable, total: T): T {
    return { ...total, field: this.field(def, total.field) };
  }

  layout(def: NamedTable, layout: LayoutInput): LayoutInput {
    const f = (name: string) => this.field(def, name);
    switch (layout.layout) {
      case 'list':
        return {
          ...layout,
          columns: layout.columns.map((c) => ({ ...c, field: this.field(c.via ? this.far(c.via, def) : def, c.field) })),
          group_by: layout.group_by ? f(layout.group_by) : (layout.group_by ?? null),
          totals: (layout.totals ?? []).map((t) => this.#total(def, t)),
        };
      case 'certificate':
        return { ...layout, form: this.form(def, layout.form as Form) };
      case 'crosstab':
        return {
          ...layout,
          down: f(layout.down),
          across: f(layout.across),
          cell: this.#total(def, layout.cell),
          down_inner: (layout.down_inner ?? []).map(f),
          across_inner: (layout.across_inner ?? []).map(f),
          more: (layout.more ?? []).map((t) => this.#total(def, t)),
        };
      case 'chart':
        return { ...layout, label: f(layout.label), cell: this.#total(def, layout.cell) };
      default:
        return layout;
    }
  }

  report(report: ReportInput): ReportInput {
    const def = this.def(report.table);
    const out: ReportInput = { ...report, table: this.table(report.table), layout: this.layout(def, report.layout) };
    if (report.records?.records === 'only') out.records = { records: 'only', value: this.find(def, report.records.value) };
    if (report.sort) out.sort = report.sort.map((s) => ({ ...s, field: this.field(def, s.field) }));
    if (report.parameters) out.parameters = report.parameters.map((p) => ({ ...p, field: this.field(def, p.field) }));
    return out;
  }

  query(query: QueryInput): QueryInput {
    const def = this.def(query.table);
    const out: QueryInput = { ...query, table: this.table(query.table) };
    if (query.group_by) out.group_by = query.group_by.map((g) => this.field(def, g));
    if (query.summaries) out.summaries = query.summaries.map((t) => this.#total(def, t));
    if (query.find) out.find = this.find(def, query.find);
    if (query.sort) out.sort = query.sort.map((s) => ({ ...s, field: this.field(def, s.field) }));
    return out;
  }
}
