// Which steps of a table's buttons and macros use a field, and the places that hold them, in the
// order the host lists them.
import type { Said, Step, TableDef, TestUse } from '../../../wire/generated/commands';
import { formulaRefersTo, type Reach } from '../../../formula';
import { asciiOrder } from './designNames';
import { compiledFor } from '../schema/formulaFailure';
import { said } from '../value/refusals';
import type { TableState } from '../ground/state';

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

/**
 * The step's fields are there (and typed into, where it sets one), its formulas compile and its
 * tests decide: on the table alone, or with the relationships `reachable` gives.
 */
export function stepFits(step: Step, table: TableDef, reachable?: readonly Reach[]): boolean {
  const compiles = (formula: string) => compiledFor(formula, { table, reachable, readsWorkedOut: true });
  const decides = (formula: string) => {
    const c = compiles(formula);
    return c.ok && c.formula.kind.name === 'boolean';
  };
  const there = (ident: string, typedInto: boolean) => {
    if (ident.startsWith('_var_')) return true;
    const f = table.fields.find((x) => x.ident === ident);
    return f !== undefined && (!typedInto || !(f.calculated || f.summarises));
  };
  switch (step.step) {
    case 'set_field':
    case 'fill_field':
      return there(step.field, true) && compiles(step.formula).ok;
    case 'sort_by':
    case 'go_to_field':
      return there(step.field, false);
    case 'open_link':
    case 'show_message':
      return compiles(step.formula).ok;
    case 'only_if':
      return decides(step.when) && (step.variable_step == null || stepFits(step.variable_step, table, reachable));
    case 'run_macro_if':
      return decides(step.when);
    default:
      return true;
  }
}

/** A place as a refusal names it. */
export function placeWords(place: TestUse): { text: string; said: Said } {
  if (place.form == null) return { text: `the macro '${place.name}'`, said: said('drop.testInMacro', { name: place.name }) };
  return { text: `the button '${place.name}' on the form '${place.form}'`, said: said('drop.testOnButton', { form: place.form, label: place.name }) };
}
