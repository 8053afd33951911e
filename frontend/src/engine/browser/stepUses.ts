// Which steps of a table's buttons and macros use a field, and the places that hold them, in the
// order the host lists them.
import type { Step, TableDef, TestUse } from '../generated/commands';
import { formulaRefersTo } from '../../formula';
import { asciiOrder } from './designNames';
import type { TableState } from './state';

/** Whether a step sets, sorts by, goes to or reads the field. */
export function stepUsesField(step: Step, table: TableDef, field: string): boolean {
  const reads = (formula: string) => formulaRefersTo(formula, table, table.ident, field);
  switch (step.step) {
    case 'set_field':
    case 'fill_field':
      return step.field === field || reads(step.formula);
    case 'sort_by':
    case 'go_to_field':
      return step.field === field;
    case 'open_link':
    case 'show_message':
      return reads(step.formula);
    case 'only_if':
      return reads(step.when) || (step.variable_step != null && stepUsesField(step.variable_step, table, field));
    case 'run_macro_if':
      return reads(step.when);
    default:
      return false;
  }
}

/** The test a step stands for, looking through only-if wrappers that carry a step; none when it decides nothing. */
export function testOf(step: Step): Step | null {
  let at = step;
  while (at.step === 'only_if') {
    if (!at.variable_step) return at;
    at = at.variable_step;
  }
  return at.step === 'run_macro_if' ? at : null;
}

/** Buttons of the table's forms by form name, in item order, then its macros by name: each place once. */
export function placesWhere(t: TableState, counts: (step: Step) => boolean): TestUse[] {
  const places: TestUse[] = [];
  for (const { design: form } of [...t.forms.values()].sort((a, b) => asciiOrder(a.design.name, b.design.name))) {
    for (const item of form.items) if (item.item === 'button' && item.steps.some(counts)) places.push({ form: form.name, name: item.label });
  }
  for (const { design: macro } of [...t.macros.values()].sort((a, b) => asciiOrder(a.design.name, b.design.name))) {
    if (macro.steps.some(counts)) places.push({ form: null, name: macro.name });
  }
  return places;
}
