// The steps editor's rules: what a new step of each kind starts as, and adding within the most a list holds.
import type { Step } from '../../wire/generated/commands';
import type { FieldDef } from '../../wire/protocol';
import { maxSteps, type StepKind } from '../../app/designs/stepKinds';

/** The names the editor offers, each list sorted as offered. */
export interface Offered {
  fields: FieldDef[];
  finds: string[];
  reports: string[];
  macroNames: string[];
  relationships: string[];
  queries: string[];
  /** Tables by display name: [ident, name]. */
  tables: [string, string][];
  table: string | null;
}

const first = (list: readonly string[]) => list[0] ?? '';

/** A step of that kind with its starting values. */
export function newStep(kind: StepKind, o: Offered): Step {
  const plain = o.fields.filter((f) => !f.calculated);
  const typable = o.fields.filter((f) => !f.calculated && !f.summarises);
  const byName = [...o.fields].sort((a, b) => a.display_name.localeCompare(b.display_name));
  switch (kind) {
    case 'show_form':
      return { step: 'show_form', form: null, grid: null };
    case 'go_to_record':
      return { step: 'go_to_record', which: 'next' };
    case 'run_find':
      return { step: 'run_find', name: first(o.finds) };
    case 'sort_by':
      return { step: 'sort_by', field: byName[0]?.ident ?? '', descending: false };
    case 'preview_report':
    case 'print_report':
      return { step: kind, name: first(o.reports) };
    case 'set_field':
    case 'fill_field':
      return { step: kind, field: (plain[0] ?? o.fields[0])?.ident ?? '', formula: '' };
    case 'open_link':
    case 'show_message':
      return { step: kind, formula: '' };
    case 'export_records':
      return { step: 'export_records', web_page: null };
    case 'only_if':
      return { step: 'only_if', when: '' };
    case 'run_macro':
    case 'for_each_record':
      return { step: kind, name: first(o.macroNames) };
    case 'show_related':
      return { step: 'show_related', relationship: first(o.relationships), form: null };
    case 'go_to_field':
      return { step: 'go_to_field', field: typable[0]?.ident ?? '' };
    case 'open_summary':
      return { step: 'open_summary', name: first(o.queries) };
    case 'run_macro_if':
      return { step: 'run_macro_if', when: '', then: first(o.macroNames), otherwise: null };
    case 'open_table': {
      const other = o.tables.find(([ident]) => ident !== o.table)?.[0] ?? o.tables[0]?.[0] ?? o.table ?? '';
      return { step: 'open_table', table: other, form: null, find: null, app: null };
    }
    default:
      return { step: kind } as Step;
  }
}

/** The list with a new step at the end; a list already holding the most steps is handed back as it is. */
export function addStep(steps: readonly Step[], kind: StepKind, o: Offered): Step[] {
  return steps.length >= maxSteps ? [...steps] : [...steps, newStep(kind, o)];
}

export function removeStep(steps: readonly Step[], at: number): Step[] {
  return steps.filter((_, i) => i !== at);
}

export function replaceStep(steps: readonly Step[], at: number, step: Step): Step[] {
  return steps.map((s, i) => (i === at ? step : s));
}

type OpenTable = Extract<Step, { step: 'open_table' }>;

/** The app of that name, letter case aside. */
export function appNamed<A extends { name: string }>(apps: readonly A[], name: string | null | undefined): A | null {
  if (!name) return null;
  const wanted = name.toLocaleLowerCase();
  return apps.find((a) => a.name.toLocaleLowerCase() === wanted) ?? null;
}

/**
 * An `open_table` step with an app chosen (null: the app in use). The step keeps its table when the app holds
 * it or holds no tables; otherwise it moves to the app's first table, without a form or a find.
 */
export function withApp(step: OpenTable, app: { name: string; tables: string[] } | null): OpenTable {
  const { app: _old, ...rest } = step;
  if (!app) return { ...rest, app: null };
  if (app.tables.length === 0 || app.tables.includes(step.table)) return { ...rest, app: app.name };
  return { step: 'open_table', table: app.tables[0]!, form: null, find: null, app: app.name };
}

/** The tables an `open_table` step offers: the app's (every table without one), the step's own first when it is not among them. */
export function tablesOffered(
  step: OpenTable,
  apps: readonly { name: string; tables: string[] }[],
  tables: readonly [string, string][],
): { ident: string; name: string | null }[] {
  const app = appNamed(apps, step.app);
  const listed = app && app.tables.length > 0 ? tables.filter(([ident]) => app.tables.includes(ident)) : tables;
  const offered = listed.map(([ident, name]) => ({ ident, name: name as string | null }));
  if (!offered.some((o) => o.ident === step.table)) offered.unshift({ ident: step.table, name: tables.find(([ident]) => ident === step.table)?.[1] ?? null });
  return offered;
}
