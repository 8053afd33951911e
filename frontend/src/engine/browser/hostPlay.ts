// The version play of the in-browser engine: the lowest host version a command needs, by the
// first rule that applies, and the one adaptation the page makes for a host before 1.7.0.
import type { EngineCommand, FindInput, ItemInput, StepInput } from '../generated/commands';

export type Version = readonly [number, number, number];

export const BASE_VERSION: Version = [1, 4, 1];

/** A version text of three dot-separated numbers; anything else, or one below 1.4.1, counts as 1.4.1. */
export function settleVersion(text: string | null | undefined): Version {
  const m = /^(\d+)\.(\d+)\.(\d+)$/.exec((text ?? '').trim());
  const v: Version = m ? [Number(m[1]), Number(m[2]), Number(m[3])] : BASE_VERSION;
  return below(v, BASE_VERSION) ? BASE_VERSION : v;
}

export function below(a: Version, b: Version): boolean {
  for (let i = 0; i < 3; i++) if (a[i] !== b[i]) return (a[i] ?? 0) < (b[i] ?? 0);
  return false;
}

const v = (minor: number, patch: number): Version => [1, minor, patch];

function criteria(find: FindInput | null | undefined) {
  return (find?.requests ?? []).flatMap((r) => r.criteria ?? []);
}

function stepsOf(items: ItemInput[] | undefined): StepInput[] {
  return (items ?? []).flatMap((i) => (i.item === 'button' ? i.steps ?? [] : []));
}

function flatSteps(steps: StepInput[]): StepInput[] {
  return steps.flatMap((s) => (s.step === 'only_if' && s.variable_step ? [s, ...flatSteps([s.variable_step])] : [s]));
}

/** The finds a command carries, where a variable or a "via" criterion would need a newer host. */
function findsOf(c: EngineCommand): (FindInput | null | undefined)[] {
  switch (c.command) {
    case 'export_csv':
    case 'export_csv_text':
    case 'query_rows':
    case 'found_ids':
    case 'locate_record':
    case 'fill_field':
      return [c.args.find];
    case 'save_find':
      return [c.args.find];
    case 'run_query':
    case 'save_query':
      return [c.args.query.find];
    case 'run_report':
      return [c.args.found, c.args.report.records?.records === 'only' ? c.args.report.records.value : null];
    case 'save_report':
      return [c.args.report.records?.records === 'only' ? c.args.report.records.value : null];
    default:
      return [];
  }
}

function formParts(c: EngineCommand): { items: ItemInput[]; steps: StepInput[] } {
  if (c.command === 'save_form') return { items: c.args.form.items ?? [], steps: flatSteps(stepsOf(c.args.form.items)) };
  if (c.command === 'save_macro') return { items: [], steps: flatSteps(c.args.macro.steps ?? []) };
  if ((c.command === 'save_report' || c.command === 'run_report') && c.args.report.layout.layout === 'certificate') {
    const items = c.args.report.layout.form.items ?? [];
    return { items, steps: flatSteps(stepsOf(items)) };
  }
  return { items: [], steps: [] };
}

function currencyType(t: { kind: string; currency?: unknown } | undefined): boolean {
  return t?.kind === 'decimal' && !!t.currency;
}

/** The lowest host version that takes the command, with every feature it uses. */
export function minimumHostVersion(c: EngineCommand): Version {
  const name = c.command;
  const finds = findsOf(c).flatMap(criteria);
  const { items, steps } = formParts(c);
  const crosstab = (c.command === 'save_report' || c.command === 'run_report') && c.args.report.layout.layout === 'crosstab' ? c.args.report.layout : null;
  const oneOf = c.command === 'set_field_rules' ? c.args.rules.filter((r) => r.rule === 'one_of') : [];

  if (['list_message_tables', 'set_up_messages', 'read_messages', 'add_messages', 'read_original'].includes(name)) return v(7, 5);
  if (['check_numbering', 'number_records', 'list_variables', 'save_variable', 'delete_variable', 'variable_usage', 'set_share_on_open'].includes(name)) return v(7, 4);
  if (c.command === 'set_field_default' && c.args.counts) return v(7, 4);
  if (finds.some((x) => x.variable)) return v(7, 4);
  if (items.some((i) => i.item === 'text' && i.variable) || steps.some((s) => s.step === 'only_if' && s.variable_step)) return v(7, 4);
  if (['list_grids', 'save_grid', 'delete_grid'].includes(name)) return v(7, 3);
  if ((c.command === 'export_csv' || c.command === 'export_csv_text') && c.args.columns) return v(7, 3);
  if (steps.some((s) => s.step === 'show_form' && s.grid)) return v(7, 3);
  if (name === 'set_field_shown' || finds.some((x) => x.via)) return v(7, 2);
  if (items.some((i) => i.item === 'field' && i.via && i.several)) return v(7, 2);
  if ((c.command === 'save_report' || c.command === 'run_report') && c.args.report.every_record) return v(7, 2);
  if (c.command === 'save_macro' && ['F1', 'F5', 'F7', 'F10'].includes(c.args.macro.key ?? '')) return v(7, 2);
  if (steps.some((s) => s.step === 'open_table' && s.app)) return v(7, 2);
  if (crosstab) {
    const more = crosstab.more ?? [];
    if (more.length >= 4 || (crosstab.side_by_side && more.length > 0) || crosstab.last_columns != null || (crosstab.row_totals && crosstab.row_totals !== 'total') || crosstab.shade_total_rows || crosstab.cell.shade || more.some((m) => m.shade)) return v(7, 1);
  }
  if (oneOf.some((r) => r.rule === 'one_of' && r.from) || (crosstab && (crosstab.more ?? []).length > 0)) return v(7, 0);
  if ((c.command === 'add_field' && currencyType(c.args.field.field_type)) || (c.command === 'create_table' && c.args.fields.some((f) => currencyType(f.field_type)))) return v(7, 0);
  if ((c.command === 'check_field_type' || c.command === 'change_field_type') && currencyType(c.args.field_type)) return v(7, 0);
  if (name === 'list_choices' || (c.command === 'run_report' && c.args.found)) return v(7, 0);
  if (steps.some((s) => s.step === 'find_again' || s.step === 'open_table' || (s.step === 'show_related' && s.form))) return v(7, 0);
  if (items.some((i) => i.item === 'field' && i.via)) return v(7, 0);
  if (oneOf.some((r) => r.rule === 'one_of' && r.several) || name === 'clear_field_unique' || name === 'set_field_required') return v(5, 0);
  if (crosstab && ((crosstab.down_inner ?? []).length > 0 || (crosstab.across_inner ?? []).length > 0)) return v(6, 0);
  return BASE_VERSION;
}

/** For a host before 1.7.0, a `run_report` sends its found set as the report's own record choice. */
export function adaptForOlderHost(c: EngineCommand, host: Version): EngineCommand {
  if (c.command !== 'run_report' || !c.args.found || !below(host, v(7, 0))) return c;
  const { found, ...rest } = c.args;
  const report = c.args.report.found_set ? { ...c.args.report, records: { records: 'only' as const, value: found }, found_set: false } : c.args.report;
  return { command: 'run_report', args: { ...rest, report } };
}
