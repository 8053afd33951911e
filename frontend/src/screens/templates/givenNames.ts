// The names a template's designs are given in the open database, where its own names are taken, and the
// steps turned to call them by those names.
import type { EngineClient } from '../../engine/client';
import type { Step } from '../../wire/generated/commands';
import type { AppTemplate } from './template';
import { sameTemplateName, TemplateNameMap } from './nameMap';

/** The first name not taken among the name, then the name followed by 2, 3, 4 … */
export function uniqueDesignName(name: string, taken: string[]): string {
  let candidate = name;
  for (let n = 2; taken.some((t) => sameTemplateName(t, candidate)); n++) candidate = `${name} ${n}`;
  taken.push(candidate);
  return candidate;
}

/** The names a template's designs are given, and the steps turned to name them. */
export class GivenNames {
  readonly #given = new Map<string, string>();
  /** The template table of each made table's ident. */
  readonly tables = new Map<string, string>();
  #key = (kind: string, table: string, name: string) => `${kind}\u0000${table.trim().toLowerCase()}\u0000${name}`;
  constructor(private readonly template: AppTemplate) {}
  give(kind: string, table: string, name: string, taken: string[]): void {
    this.#given.set(this.#key(kind, table, name), uniqueDesignName(name, taken));
  }
  /** The given name, or the name itself when it is not one of the template's designs. */
  of(kind: string, table: string, name: string): string {
    return this.#given.get(this.#key(kind, table, name)) ?? name;
  }
  steps(table: string, steps: readonly Step[]): Step[] {
    return steps.map((s) => this.step(table, s));
  }
  step(table: string, step: Step): Step {
    switch (step.step) {
      case 'run_macro':
      case 'for_each_record':
        return { ...step, name: this.of('macro', table, step.name) };
      case 'run_macro_if':
        return { ...step, then: this.of('macro', table, step.then), otherwise: step.otherwise === null ? null : this.of('macro', table, step.otherwise) };
      case 'run_find':
        return { ...step, name: this.of('find', table, step.name) };
      case 'preview_report':
      case 'print_report':
        return { ...step, name: this.of('report', '', step.name) };
      case 'open_summary':
        return { ...step, name: this.of('query', '', step.name) };
      case 'show_form':
        if (step.form !== null) return { ...step, form: this.of('form', table, step.form) };
        return step.grid !== null ? { ...step, grid: this.of('grid', table, step.grid) } : step;
      case 'open_table': {
        // The table is an ident by now; the template table of that ident names the designs.
        const target = this.tables.get(step.table);
        if (target === undefined) return step;
        return {
          ...step,
          form: step.form === null ? null : this.of('form', target, step.form),
          find: step.find === null ? null : this.of('find', target, step.find),
        };
      }
      case 'show_related': {
        const far = step.form === null ? undefined : joinFar(this.template, step.relationship, table);
        return far === undefined || step.form === null ? step : { ...step, form: this.of('form', far, step.form) };
      }
      case 'only_if':
        return step.variable_step ? { ...step, variable_step: this.step(table, step.variable_step) } : step;
      default:
        return step;
    }
  }
}

export async function giveNames(client: EngineClient, template: AppTemplate, names: TemplateNameMap): Promise<GivenNames> {
  const given = new GivenNames(template);
  for (const table of template.tables) given.tables.set(names.def(table.name).ident, table.name);
  const perTable = async <T extends { table: string; name: string }>(
    kind: string,
    designs: readonly T[] | undefined,
    list: (ident: string) => Promise<string[]>,
  ) => {
    const taken = new Map<string, string[]>();
    for (const design of designs ?? []) {
      const ident = names.def(design.table).ident;
      if (!taken.has(ident)) taken.set(ident, await list(ident));
      given.give(kind, design.table, design.name, taken.get(ident)!);
    }
  };
  await perTable('find', template.finds, async (t) => (await client.finds(t)).map((f) => f.name));
  await perTable('form', template.forms, async (t) => (await client.forms(t)).map((f) => f.form.name));
  await perTable('macro', template.macros, async (t) => (await client.macros(t)).map((m) => m.macro.name));
  await perTable('grid', template.grids, async (t) => (await client.grids(t)).map((g) => g.grid.name));
  if ((template.reports ?? []).length > 0) {
    const taken = (await client.reports()).map((r) => r.report.name);
    for (const report of template.reports!) given.give('report', '', report.name, taken);
  }
  if ((template.queries ?? []).length > 0) {
    const taken = (await client.queries()).map((q) => q.name);
    for (const query of template.queries!) given.give('query', '', query.name, taken);
  }
  return given;
}

/** The template table at the far end of a join seen from `table`, when the join is the template's. */
export function joinFar(template: AppTemplate, join: string, table: string): string | undefined {
  const found = template.joins.find((j) => j.name === join);
  if (!found) return undefined;
  const far = sameTemplateName(found.from[0] ?? '', table) ? found.to[0] : found.from[0];
  return template.tables.find((t) => sameTemplateName(t.name, far ?? ''))?.name;
}
