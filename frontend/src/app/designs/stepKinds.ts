// The kinds of step, in the order the steps editor offers them, and the most steps a list may hold.
import type { Step } from '../../wire/generated/commands';

export type StepKind = Step['step'];

/** The order in which the editor offers the kinds. */
export const stepKinds = [
  'show_form',
  'open_table',
  'go_to_record',
  'run_find',
  'show_all',
  'sort_by',
  'preview_report',
  'set_field',
  'open_link',
  'delete_record',
  'export_records',
  'only_if',
  'fill_field',
  'run_macro',
  'save_record',
  'show_related',
  'print_report',
  'show_message',
  'go_to_field',
  'open_summary',
  'duplicate_record',
  'run_macro_if',
  'for_each_record',
  'find_again',
] as const satisfies readonly StepKind[];

export const maxSteps = 8;

/** The message keys of the kinds' labels. */
export const stepKindKeys = stepKinds.map((k) => `forms.steps.kind.${k}`);

/** The names of the macros a step runs, in order, looking through variable wrappers. */
export function macrosRunBy(step: Step): string[] {
  switch (step.step) {
    case 'run_macro':
    case 'for_each_record':
      return [step.name];
    case 'run_macro_if':
      return step.otherwise ? [step.then, step.otherwise] : [step.then];
    case 'only_if':
      return step.variable_step ? macrosRunBy(step.variable_step) : [];
    default:
      return [];
  }
}

/** The message keys of the targets of "Go to record". */
export const whichKeys = ['first', 'previous', 'next', 'last', 'new'].map((w) => `forms.steps.which.${w}`);
