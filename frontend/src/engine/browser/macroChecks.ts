// The checks over a table's macros as the host makes them: a key offered and not held by another
// macro, no chain of macros that runs itself, and the macros a form runs by itself there.
import type { Form, Step } from '../generated/commands';
import { invalid, refuse, said, withList } from './refusals';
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
export function chainFrom(starts: readonly string[], macros: TableMacros, renamed: (name: string) => string = (n) => n): string[] | null {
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
      path.push({ name, runs: steps.flatMap(macrosRunByStep).map(renamed), next: 0 });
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
  const items = chain.slice(1).map((n, i) => (i === 0 ? { text: `'${n}'`, said: said('design.macroLoopNext', { name: n }) } : { text: `which runs '${n}'`, said: said('design.macroLoopThen', { name: n }) }));
  refuse(invalid(`'${name}' runs ${items.map((i) => i.text).join(', ')}, so it would never stop`, withList(said('design.macroLoop', { name }), 'chain', items)));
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
