// What uses a table's variable, found as the host finds it: forms that show it in a box, buttons
// and macros whose steps set, sort by or read it, and saved finds that compare a field with it.
// Buttons, macros and finds keep a variable from being deleted or changing its kind of value.
import type { CommandError, EngineCommand, Step, TableDef, Variable, VariableUsage } from '../../../wire/generated/commands';
import { commandFacts } from '../../../wire/generated/commands';
import { tableWithVariables } from '../../olderComputers';
import { formulaRefersTo } from '../../../formula';
import type { TableState } from '../ground/state';
import { asciiOrder, sameName } from './designNames';
import { invalid, refuse, said, withList } from '../value/refusals';

/** The step a variable's test wraps, or the step itself. */
export function innermostStep(step: Step): Step {
  let s = step;
  while (s.step === 'only_if' && s.variable_step) s = s.variable_step;
  return s;
}

/** A step's formula, read and written in place: a wrapper stands for the step it carries, its own test left alone. */
export function stepFormula(s: Step): { text: string; put: (text: string) => void } | null {
  if (s.step === 'only_if') return s.variable_step ? stepFormula(s.variable_step) : { text: s.when, put: (text) => (s.when = text) };
  if (s.step === 'run_macro_if') return { text: s.when, put: (text) => (s.when = text) };
  if (s.step === 'set_field' || s.step === 'fill_field' || s.step === 'open_link' || s.step === 'show_message')
    return { text: s.formula, put: (text) => (s.formula = text) };
  return null;
}

function ownField(s: Step): string | null {
  return s.step === 'sort_by' || s.step === 'go_to_field' || s.step === 'set_field' || s.step === 'fill_field' ? s.field : null;
}

function stepsUse(steps: readonly Step[], scope: TableDef, ident: string): boolean {
  return steps.some((given) => {
    const s = innermostStep(given);
    if (ownField(s) === ident) return true;
    const formula = stepFormula(s);
    return formula !== null && formulaRefersTo(formula.text, scope, scope.ident, ident);
  });
}

// Unicode lower-case forms compared code unit by code unit; equal forms keep their order.
const byLowerName = (names: string[]) => [...names].sort((a, b) => (a.toLowerCase() < b.toLowerCase() ? -1 : a.toLowerCase() > b.toLowerCase() ? 1 : 0));

export function variableUsage(t: TableState, ident: string): VariableUsage {
  const scope = tableWithVariables(t.def, t.variables);
  const usage: VariableUsage = { forms: [], buttons: [], macros: [], finds: [] };
  for (const { design: form } of [...t.forms.values()].sort((a, b) => asciiOrder(a.design.name, b.design.name))) {
    let shows = false;
    for (const item of form.items) {
      if (item.item === 'text' && item.variable?.ident === ident) shows = true;
      if (item.item === 'button' && stepsUse(item.steps, scope, ident)) usage.buttons.push({ form: form.name, label: item.label });
    }
    if (shows) usage.forms.push(form.name);
  }
  usage.forms = byLowerName(usage.forms);
  usage.macros = byLowerName([...t.macros.values()].filter((m) => stepsUse(m.design.steps, scope, ident)).map((m) => m.design.name));
  // Saved finds in name order with only the ASCII letters' case set aside, as the host reads them.
  for (const [name, saved] of [...t.finds].sort(([a], [b]) => asciiOrder(a, b))) {
    if ((saved.find.requests ?? []).some((r) => (r.criteria ?? []).some((c) => c.variable === ident))) usage.finds.push(name);
  }
  return usage;
}

/** Refuses to delete or retype a variable that buttons, macros or saved finds use, naming each of them. */
export function checkVariableUnused(usage: VariableUsage, name: string, retyping: boolean): void {
  const items = [
    ...usage.buttons.map((b) => ({
      text: `the button '${b.label}' on the form '${b.form}'`,
      said: said('variable.usedByButton', { label: b.label, form: b.form }),
    })),
    ...usage.macros.map((m) => ({ text: `the macro '${m}'`, said: said('variable.usedByMacro', { name: m }) })),
    ...usage.finds.map((f) => ({ text: `the saved find '${f}'`, said: said('variable.usedByFind', { name: f }) })),
  ];
  if (items.length === 0) return;
  const uses = items.map((i) => i.text).join(', ');
  const text = retyping
    ? `'${name}' is used by ${uses}, so the kind of value it holds can't change. Change those first.`
    : `'${name}' is used by ${uses}. Change those first, then delete it.`;
  refuse(invalid(text, withList(said(retyping ? 'variable.typeInUse' : 'variable.inUse', { name }), 'uses', items)));
}

/** Currency settings alone are no change of kind; a text length or a scale is. */
export function sameVariableType(a: Variable['field_type'], b: Variable['field_type']): boolean {
  if (a.kind !== b.kind) return false;
  if (a.kind === 'decimal' && b.kind === 'decimal') return a.scale === b.scale;
  return JSON.stringify(a) === JSON.stringify(b);
}

/** Refuses a field name one of the table's variables bears, the same once trimmed and lower-cased. */
export function checkNoVariableNamed(t: TableState, name: string): void {
  const v = t.variables.find((x) => sameName(x.name, name));
  if (!v) return;
  const table = t.def.display_name;
  refuse(
    invalid(
      `'${table}' has a variable called '${v.name}'. A field and a variable can't share a name. Choose another name.`,
      said('variable.fieldNameTaken', { name: v.name, table }),
    ),
  );
}

/** The table of a command whose formula is worked out for everybody, where a variable cannot stand. */
export function formulaTable(command: EngineCommand): string | null {
  if (!commandFacts[command.command].formula) return null;
  const args: unknown = command.args;
  const table = args !== null && typeof args === 'object' && 'table' in args ? args.table : undefined;
  return typeof table === 'string' ? table : null;
}

/** A formula's refusal for naming no field, said again when the name is one of the table's variables. */
export function variableInFormula(t: TableState | undefined, error: CommandError): CommandError | null {
  const s = 'said' in error.data ? error.data.said : null;
  const missing =
    s === null ? undefined : s.key === 'formula.noSuchField' ? s.params.field : s.params.whyKey === 'formula.noSuchField' ? s.params['why.field'] : undefined;
  if (missing === undefined || t === undefined) return null;
  const v = t.variables.find((x) => sameName(x.name, missing));
  if (!v) return null;
  return invalid(
    `'${v.name}' is a variable. This formula is worked out for everybody, but a variable's value is only on your screen. Use a button with a "Set a field" step instead.`,
    said('variable.notInCalculation', { name: v.name }),
  );
}
