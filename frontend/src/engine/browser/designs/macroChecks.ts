// The checks over a table's macros as the host makes them: a key offered and not held by another
// macro, no chain of macros that runs itself, and the macros a form runs by itself there.
import type { Form, Step } from '../../../wire/generated/commands';
import { invalid, refuse, said, withList, withPart } from '../value/refusals';
import { innermostStep } from './variableUse';

const OFFERED_KEYS = ['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F12'];

/** The steps of each macro of a table, by name. */
export type TableMacros = ReadonlyMap<string, readonly Step[]>;

/** The names of the macros a step runs. */
export function macrosRunByStep(given: Step): string[] {
  if (given.step === 'only_if' && !given.variable_step) return [];
  const step = innermostStep(given);
  if (step.step === 'run_macro' || step.step === 'for_each_record') return [step.name];
  if (step.step === 'run_macro_if') return step.otherwise != null ? [step.then, step.otherwise] : [step.then];
  return [];
}

export function checkMacroKey(name: string, key: string | null, table: string, others: readonly { name: string; key: string | null }[]): void {
  if (key === null) return;
  if (!OFFERED_KEYS.includes(key)) {
    const keys = OFFERED_KEYS.join(', ');
    refuse(invalid(`'${name}' cannot run on '${key}': a macro can have one of the keys ${keys}`, said('design.macroKeyNotOffered', { key, keys, name })));
  }
  const other = others.find((m) => m.key === key);
  if (other) {
    refuse(
      invalid(
        `'${other.name}' already runs on ${key} in '${table}'. Choose another key for '${name}', or take ${key} off '${other.name}' first.`,
        said('design.macroKeyTaken', { holder: other.name, key, name, table }),
      ),
    );
  }
}

/** The first chain of macros from these names that comes back to a macro on it, or null. */
export function chainFrom(starts: readonly string[], macros: TableMacros): string[] | null {
  const done = new Set<string>();
  for (const start of starts) {
    // One frame per macro on the path: its name, the names its steps run, and how far they are tried.
    const path: { name: string; runs: string[]; next: number }[] = [];
    const onPath = new Map<string, number>();
    const enter = (name: string): string[] | null => {
      const at = onPath.get(name);
      if (at !== undefined) return [...path.slice(at).map((f) => f.name), name];
      if (done.has(name)) return null;
      const steps = macros.get(name);
      if (!steps) return null;
      onPath.set(name, path.length);
      path.push({ name, runs: steps.flatMap(macrosRunByStep), next: 0 });
      return null;
    };
    const first = enter(start);
    if (first) return first;
    while (path.length > 0) {
      const top = path[path.length - 1]!;
      if (top.next < top.runs.length) {
        const chain = enter(top.runs[top.next++]!);
        if (chain) return chain;
        continue;
      }
      done.add(top.name);
      onPath.delete(top.name);
      path.pop();
    }
  }
  return null;
}

export function refuseChain(chain: readonly string[]): never {
  const name = chain[0]!;
  if (chain.length < 3) refuse(invalid(`'${name}' runs itself, so it would never stop`, said('design.macroRunsItself', { name })));
  const items = chain
    .slice(1)
    .map((n, i) =>
      i === 0
        ? { text: `'${n}'`, said: said('design.macroLoopNext', { name: n }) }
        : { text: `which runs '${n}'`, said: said('design.macroLoopThen', { name: n }) },
    );
  refuse(
    invalid(`'${name}' runs ${items.map((i) => i.text).join(', ')}, so it would never stop`, withList(said('design.macroLoop', { name }), 'chain', items)),
  );
}

/** The macros a form runs when it opens and when a new record starts are there. */
export function checkFormMacrosExist(form: Form, macros: TableMacros, table: string): void {
  if (form.when_opened != null && !macros.has(form.when_opened)) {
    refuse(
      invalid(
        `'${form.name}' runs '${form.when_opened}' when it opens, and '${table}' has no macro by that name`,
        said('design.openedNoMacro', { form: form.name, name: form.when_opened, table }),
      ),
    );
  }
  if (form.when_new != null && !macros.has(form.when_new)) {
    refuse(
      invalid(
        `'${form.name}' runs '${form.when_new}' when a new record starts, and '${table}' has no macro by that name`,
        said('design.newNoMacro', { form: form.name, name: form.when_new, table }),
      ),
    );
  }
}

/** The form's own macros and its buttons' macros run into no chain. */
export function checkFormChains(form: Form, macros: TableMacros): void {
  const starts = [form.when_opened, form.when_new].filter((n): n is string => n != null);
  for (const item of form.items) if (item.item === 'button') starts.push(...item.steps.flatMap(macrosRunByStep));
  const chain = chainFrom(starts, macros);
  if (chain) refuseChain(chain);
}

// What each step is called where a message names it, and its key; none for steps no message names.
const STEP_WORDS: Partial<Record<Step['step'], [string, string]>> = {
  show_form: ['Go to view', 'stepKind.showForm'],
  go_to_record: ['Go to record', 'stepKind.goToRecord'],
  run_find: ['Run a saved find', 'stepKind.runFind'],
  show_all: ['Show all records', 'stepKind.showAll'],
  sort_by: ['Sort by', 'stepKind.sortBy'],
  preview_report: ['Preview a report', 'stepKind.previewReport'],
  open_link: ['Open a link', 'stepKind.openLink'],
  delete_record: ['Delete this record', 'stepKind.deleteRecord'],
  export_records: ['Export the records', 'stepKind.exportRecords'],
  fill_field: ['Set a field on every record found', 'stepKind.fillField'],
  show_related: ['Show related records', 'stepKind.showRelated'],
  print_report: ['Print a report', 'stepKind.printReport'],
  show_message: ['Show a message', 'stepKind.showMessage'],
  go_to_field: ['Put the cursor in a field', 'stepKind.goToField'],
  open_summary: ['Open a saved query', 'stepKind.openSummary'],
  duplicate_record: ['Duplicate the record', 'stepKind.duplicateRecord'],
  for_each_record: ['Run a macro on every record found', 'stepKind.forEachRecord'],
  find_again: ['Find again', 'stepKind.findAgain'],
  open_table: ['Go to a form (another table, or another app)', 'stepKind.openTable'],
};
const stepLabel = (s: Step) => STEP_WORDS[s.step]?.[0] ?? '';
const stepSaid = (s: Step) => said(STEP_WORDS[s.step]?.[1] ?? '');

interface Hit {
  step: Step;
  holder: string;
}

/**
 * The first step that matches, depth first in step order: each step is tried as written, then the
 * macros it runs before the next step; a macro already entered is passed over, so a circle ends.
 */
function walk(
  first: { holder: string; steps: readonly Step[]; names: string[] },
  visited: Set<string>,
  macros: TableMacros,
  matches: (s: Step) => boolean,
): Hit | null {
  const stack = [{ ...first, nextStep: 0, nextName: 0 }];
  while (stack.length > 0) {
    const top = stack[stack.length - 1]!;
    if (top.nextName < top.names.length) {
      const name = top.names[top.nextName++]!;
      if (visited.has(name)) continue;
      visited.add(name);
      const steps = macros.get(name);
      if (steps) stack.push({ holder: name, steps, names: [], nextStep: 0, nextName: 0 });
      continue;
    }
    if (top.nextStep < top.steps.length) {
      const step = top.steps[top.nextStep++]!;
      if (matches(step)) return { step, holder: top.holder };
      top.names = macrosRunByStep(step);
      top.nextName = 0;
      continue;
    }
    stack.pop();
  }
  return null;
}

const walkSteps = (steps: readonly Step[], visited: Set<string>, macros: TableMacros, matches: (s: Step) => boolean) =>
  walk({ holder: '', steps, names: [] }, visited, macros, matches);

/** The step a test of a variable guards, or none when the test guards nothing. */
function guarded(given: Step): Step | null {
  let s = given;
  while (s.step === 'only_if') {
    if (!s.variable_step) return null;
    s = s.variable_step;
  }
  return s;
}

// The refusal a step earns inside a run over found records, judged by the step it guards.
function loopRefusalKey(given: Step): string | null {
  const s = guarded(given);
  if (!s) return null;
  switch (s.step) {
    case 'go_to_record':
      return s.which === 'new' ? 'design.loopStarts' : 'design.loopMoves';
    case 'show_form':
    case 'preview_report':
    case 'show_related':
    case 'print_report':
    case 'go_to_field':
    case 'open_summary':
    case 'open_table':
      return 'design.loopMoves';
    case 'run_find':
    case 'show_all':
    case 'sort_by':
    case 'find_again':
      return 'design.loopFinds';
    case 'duplicate_record':
      return 'design.loopStarts';
    case 'open_link':
    case 'export_records':
    case 'show_message':
      return 'design.loopAsks';
    case 'fill_field':
    case 'for_each_record':
      return 'design.loopBulk';
    case 'delete_record':
      return 'design.loopDeletes';
    default:
      return null;
  }
}

const LOOP_TEXTS: Record<string, (name: string, which: string) => string> = {
  'design.loopMoves': (name, which) =>
    `'${name}' cannot run on every record: ${which} leaves the record it is on, and a run has to stay on each record until its steps are done`,
  'design.loopFinds': (name, which) => `'${name}' cannot run on every record: ${which} changes the records found, which the run is working through`,
  'design.loopStarts': (name, which) => `'${name}' cannot run on every record: ${which} starts a new record, and would start one for every record found`,
  'design.loopAsks': (name, which) => `'${name}' cannot run on every record: ${which} would stop to ask or open something once for every record found`,
  'design.loopBulk': (name, which) =>
    `'${name}' cannot run on every record: ${which} works on every record found itself, and inside a run it would do that once per record`,
  'design.loopDeletes': (name, which) =>
    `'${name}' cannot run on every record: ${which} deletes the record, and deleting every record found with no Undo for the whole run is a feature of its own, not something a run does on the way`,
};

function refuseLoopStep(loop: string, hit: Hit, key: string): never {
  const step = innermostStep(hit.step);
  const label = stepLabel(step);
  const [which, whichSaid] =
    hit.holder === loop
      ? [`its step '${label}'`, said('design.loopItsStep')]
      : [`the step '${label}' in '${hit.holder}'`, said('design.loopStepIn', { inside: hit.holder })];
  refuse(invalid(LOOP_TEXTS[key]!(loop, which), withPart(said(key, { name: loop }), 'which', which, withPart(whichSaid, 'step', label, stepSaid(step)))));
}

/** A list of steps kept together: a button's, under its label, or a macro's, under its name. */
export interface StepList {
  label: string;
  steps: readonly Step[];
}

/** No run over found records reaches a step that would leave, find, start, ask, work on all or delete. */
export function checkLoops(lists: readonly StepList[], macros: TableMacros): void {
  for (const list of lists) {
    for (const step of list.steps) {
      if (step.step !== 'for_each_record') continue;
      const hit = walk({ holder: '', steps: [], names: [step.name] }, new Set(), macros, (s) => loopRefusalKey(s) !== null);
      if (hit) refuseLoopStep(step.name, hit, loopRefusalKey(hit.step)!);
    }
  }
}

const leaves = (s: Step) => s.step === 'find_again' || s.step === 'open_table';

/** A step that leaves the record, itself or in a macro it runs, is the last thing a press does. */
export function checkLeavingLast(lists: readonly StepList[], macros: TableMacros): void {
  for (const list of lists) {
    const label = list.label;
    for (const step of list.steps.slice(0, -1)) {
      if (leaves(step)) {
        const kind = stepLabel(step);
        refuse(
          invalid(
            `'${label}' does more after the step '${kind}'. That step leaves this record. So it must be the last step.`,
            withPart(said('design.leavesNotLast', { label }), 'step', kind, stepSaid(step)),
          ),
        );
      }
      if (step.step === 'show_related') {
        refuse(
          invalid(
            `'${label}' shows related records and then does more \u2014 the steps after it would work on the other table's records with this table's fields, so 'Show related records' has to be the last thing a press does`,
            said('design.relatedNotLast', { label }),
          ),
        );
      }
      for (const name of macrosRunByStep(step)) {
        const steps = macros.get(name);
        if (!steps) continue;
        const hit = walkSteps(steps, new Set([name]), macros, (s) => leaves(s) || s.step === 'show_related');
        if (!hit) continue;
        if (hit.step.step === 'show_related') {
          refuse(
            invalid(
              `'${label}' runs '${name}', which shows related records, and then does more \u2014 the steps after it would work on the other table's records with this table's fields, so a macro that shows related records has to be the last thing a press does`,
              said('design.relatedNotLastVia', { label, name }),
            ),
          );
        }
        const kind = stepLabel(hit.step);
        refuse(
          invalid(
            `'${label}' does more after it runs '${name}'. '${name}' has the step '${kind}', which leaves this record. So '${name}' must be run as the last step.`,
            withPart(said('design.leavesNotLastVia', { label, name }), 'step', kind, stepSaid(hit.step)),
          ),
        );
      }
    }
  }
}

/** The macros a form runs by itself, opening first, that the table has. */
function namedMacros(form: Form, macros: TableMacros) {
  const out: { opened: boolean; name: string; steps: readonly Step[] }[] = [];
  for (const opened of [true, false]) {
    const name = opened ? form.when_opened : form.when_new;
    const steps = name != null ? macros.get(name) : undefined;
    if (name != null && steps) out.push({ opened, name, steps });
  }
  return out;
}

/** What a form's own macros may do: not show the form again, start a record again, run over records or leave. */
export function checkFormOwnMacros(form: Form, macros: TableMacros): void {
  const named = namedMacros(form, macros);
  const f = form.name;
  for (const m of named) {
    const shows = (s: Step) => s.step === 'show_form' && s.form === f;
    const startsNew = (s: Step) => (s.step === 'go_to_record' && s.which === 'new') || s.step === 'duplicate_record';
    if (m.opened && walkSteps(m.steps, new Set(), macros, shows)) {
      refuse(
        invalid(
          `'${m.name}' shows '${f}' itself, so running it whenever '${f}' opens would never stop`,
          said('design.openedShowsForm', { form: f, name: m.name }),
        ),
      );
    }
    if (!m.opened && walkSteps(m.steps, new Set(), macros, startsNew)) {
      refuse(
        invalid(
          `'${m.name}' starts a new record itself, so running it whenever a new record starts on '${f}' would never stop`,
          said('design.newStartsNew', { form: f, name: m.name }),
        ),
      );
    }
  }
  for (const m of named) {
    if (!walkSteps(m.steps, new Set(), macros, (s) => s.step === 'for_each_record')) continue;
    const when = m.opened ? `whenever '${f}' opens` : `whenever a new record starts on '${f}'`;
    refuse(
      invalid(
        `'${m.name}' runs a macro on every record found, so it cannot run ${when} \u2014 a run over every record is something a person asks for, with the count in front of them`,
        said(m.opened ? 'design.openedLoops' : 'design.newLoops', { form: f, name: m.name }),
      ),
    );
  }
  for (const m of named) {
    const hit = walkSteps(m.steps, new Set([m.name]), macros, leaves);
    if (!hit) continue;
    const kind = stepLabel(hit.step);
    const when = m.opened ? `when '${f}' opens` : `when a new record starts on '${f}'`;
    refuse(
      invalid(
        `'${m.name}' has the step '${kind}'. That step leaves '${f}'. So '${m.name}' cannot run ${when}.`,
        withPart(said(m.opened ? 'design.openedLeaves' : 'design.newLeaves', { form: f, name: m.name }), 'step', kind, stepSaid(hit.step)),
      ),
    );
  }
}

/** The steps of each button of the forms, under the button's label. */
export const buttonLists = (forms: readonly Form[]): StepList[] =>
  forms.flatMap((f) => f.items.flatMap((i) => (i.item === 'button' ? [{ label: i.label, steps: i.steps }] : [])));
