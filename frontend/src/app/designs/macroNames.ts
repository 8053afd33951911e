// Macros as the page holds them: read loosely from the engine's answer, sorted as the page sorts names.
import type { SavedMacro, Step } from '../../wire/generated/commands';
import { stepKinds } from './stepKinds';

type Rec = Record<string, unknown>;

/** True when the value is an object that is neither null nor a list. */
export function isRec(v: unknown): v is Rec {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** True when the value is a step of a known kind whose fields have the types the runner reads. */
export function isStep(v: unknown, depth = 0): v is Step {
  if (!isRec(v) || typeof v.step !== 'string' || !(stepKinds as readonly string[]).includes(v.step)) return false;
  const text = (k: string) => typeof v[k] === 'string';
  const maybe = (k: string) => v[k] === undefined || v[k] === null || typeof v[k] === 'string';
  switch (v.step) {
    case 'show_form':
      return maybe('form') && maybe('grid');
    case 'go_to_record':
      return ['first', 'previous', 'next', 'last', 'new'].includes(v.which as string);
    case 'sort_by':
      return text('field') && typeof v.descending === 'boolean';
    case 'set_field':
    case 'fill_field':
      return text('field') && text('formula');
    case 'open_link':
    case 'show_message':
      return text('formula');
    case 'export_records':
      return (
        v.web_page === null || v.web_page === undefined || (isRec(v.web_page) && typeof v.web_page.report === 'string' && typeof v.web_page.path === 'string')
      );
    case 'only_if':
      return text('when') && (v.variable_step === undefined || v.variable_step === null || (depth < 8 && isStep(v.variable_step, depth + 1)));
    case 'show_related':
      return text('relationship') && maybe('form');
    case 'go_to_field':
      return text('field');
    case 'run_macro_if':
      return text('when') && text('then') && maybe('otherwise');
    case 'open_table':
      return text('table') && maybe('form') && maybe('find') && maybe('app');
    case 'run_find':
    case 'preview_report':
    case 'print_report':
    case 'run_macro':
    case 'open_summary':
    case 'for_each_record':
      return text('name');
    default:
      return true;
  }
}

/** True when every step of the list can be run; a macro read with a step this page cannot read is not runnable. */
export function runnable(steps: unknown): steps is Step[] {
  return Array.isArray(steps) && steps.every((s) => isStep(s));
}

/** The saved macros of an answer that name a macro; anything else is passed over. */
export function savedMacrosIn(answer: unknown): SavedMacro[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter((s): s is SavedMacro => isRec(s) && isRec(s.macro) && typeof s.macro.name === 'string');
}

/** By name in the language's collation (digits as numbers, no case or accents), ties by the exact text. */
export function sortMacros(list: readonly SavedMacro[], code: string): SavedMacro[] {
  const collator = new Intl.Collator(code, { numeric: true, sensitivity: 'base' });
  const plain = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
  return [...list].sort((a, b) => collator.compare(a.macro.name, b.macro.name) || plain(a.macro.name, b.macro.name));
}
