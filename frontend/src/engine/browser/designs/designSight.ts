// Saved designs as the acting person may reach them, as the host keeps them: a report or query
// named by its stored name is gated by the rights on its own table, lists and the pin board show
// only the designs of tables the person may read, and a design they save may not reach through a
// relationship or a step what their role cannot see. Only what differs from the stored design is
// looked at, so a design someone else made can be saved again.
import type { EngineCommand, Form, PinBoard, Step } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { invalid, noSuchField, refuse, said } from '../value/refusals';
import { checkChangeRight, checkReadRight } from '../ground/roleGate';

type Gate = 'read' | 'change';

/** The stored names a command reaches, with the right each needs on the stored design's table. */
function storedNames(command: EngineCommand): { reports: string[]; queries: string[]; gate: Gate } | null {
  switch (command.command) {
    case 'save_report':
      return { reports: [command.args.report.name, ...(command.args.rename_from ? [command.args.rename_from] : [])], queries: [], gate: 'change' };
    case 'delete_report':
      return { reports: [command.args.name], queries: [], gate: 'change' };
    case 'pin_report':
    case 'unpin_report':
      return { reports: [command.args.name], queries: [], gate: 'read' };
    case 'save_query':
      return { reports: [], queries: [command.args.name, ...(command.args.rename_from ? [command.args.rename_from] : [])], gate: 'change' };
    case 'delete_query':
      return { reports: [], queries: [command.args.name], gate: 'change' };
    case 'query_usage':
    case 'pin_query':
    case 'unpin_query':
      return { reports: [], queries: [command.args.name], gate: 'read' };
    default:
      return null;
  }
}

/** Refuses a command that reaches a stored report or query whose table the person may not read or change. */
export function checkStoredDesignGate(e: EngineCore, command: EngineCommand): void {
  if (!e.asUser) return;
  const named = storedNames(command);
  if (!named) return;
  const tables = [
    ...named.reports.map((n) => e.state.reports.get(n.trim())?.design.table),
    ...named.queries.map((n) => e.state.queries.get(n.trim())?.design.table),
  ];
  for (const table of tables) {
    if (table === undefined) continue;
    if (named.gate === 'read') checkReadRight(e, table);
    else checkChangeRight(e, table);
  }
}

/** Whether the person may read the table a design is over. */
export const designInSight = (e: EngineCore, table: string): boolean => !e.asUser || e.rights(table).read;

/** The pin board as the person sees it: pins of designs over tables they may not read are left out. */
export function pinsInSight(e: EngineCore): PinBoard {
  if (!e.asUser) return { reports: [...e.state.pins.reports], queries: [...e.state.pins.queries] };
  const report = (name: string) => e.state.reports.get(name);
  const query = (name: string) => e.state.queries.get(name);
  return {
    reports: e.state.pins.reports.filter((n) => {
      const r = report(n);
      return r !== undefined && e.rights(r.design.table).read;
    }),
    queries: e.state.pins.queries.filter((n) => {
      const q = query(n);
      return q !== undefined && e.rights(q.design.table).read;
    }),
  };
}

/** The other side's table of the relationship of that exact name, when it joins the table. */
function farTable(e: EngineCore, name: string, table: string): string | undefined {
  const r = e.state.relationships.get(name);
  if (!r) return undefined;
  if (r.from.table === table) return r.to.table;
  if (r.to.table === table) return r.from.table;
  return undefined;
}

/**
 * Boxes a person's form reads through a relationship: the far table must be one they may read and
 * the field one their role shows there, refused in the words of a missing field. Boxes the stored
 * form already had pass; a relationship that does not join the table is left to the form's checks.
 */
export function checkFormFieldSight(e: EngineCore, table: string, form: Form, stored: Form | undefined): void {
  if (!e.asUser) return;
  for (const item of form.items) {
    if (item.item !== 'field' || item.via == null) continue;
    const via = item.via;
    if (stored?.items.some((s) => s.item === 'field' && s.via === via && s.field === item.field)) continue;
    const far = farTable(e, via, table);
    const def = far === undefined ? undefined : e.state.tables.get(far)?.def;
    if (far === undefined || !def) continue;
    checkReadRight(e, far);
    if (!e.hiddenFields(far).has(item.field) && def.fields.some((f) => f.ident === item.field)) continue;
    refuse(noSuchField(item.field, def.display_name));
  }
}

/** Whether two steps are the same step, for the two kinds the sight check looks at. */
function sameStep(a: Step, b: Step): boolean {
  if (a.step === 'show_related' && b.step === 'show_related') return a.relationship === b.relationship && (a.form ?? null) === (b.form ?? null);
  if (a.step === 'open_table' && b.step === 'open_table') {
    return a.table === b.table && (a.form ?? null) === (b.form ?? null) && (a.find ?? null) === (b.find ?? null) && (a.app ?? null) === (b.app ?? null);
  }
  return false;
}

/**
 * Steps a person saves may not show related records on a form of a table they cannot read, nor open
 * such a table; each is refused as if the form or table were not there. Steps the stored design
 * already had pass.
 */
export function checkStepSight(e: EngineCore, table: string, lists: { label: string; steps: Step[] }[], stored: Step[]): void {
  if (!e.asUser) return;
  for (const { label, steps } of lists) {
    for (const step of steps) {
      if (stored.some((s) => sameStep(s, step))) continue;
      if (step.step === 'show_related' && step.form != null) {
        const far = farTable(e, step.relationship, table);
        if (far === undefined || e.rights(far).read) continue;
        const name = e.state.tables.get(far)?.def.display_name ?? far;
        refuse(
          invalid(
            `'${label}' shows the related records on the form '${step.form}', and '${name}' has no form by that name`,
            said('design.stepRelatedNoForm', { form: step.form, label, table: name }),
          ),
        );
      }
      if (step.step === 'open_table' && step.table !== '' && !e.rights(step.table).read) {
        refuse(invalid(`'${label}' opens a table that is not in this database`, said('design.stepNoTable', { label })));
      }
    }
  }
}

/** The steps of a form's buttons, each list under its button's label. */
export const buttonSteps = (form: Form): { label: string; steps: Step[] }[] =>
  form.items.flatMap((item) => (item.item === 'button' ? [{ label: item.label, steps: item.steps }] : []));
