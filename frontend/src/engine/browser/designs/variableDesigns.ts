// Designs that use a table's variables, kept as the host keeps them: steps that use a variable
// wrapped in a test a desk older than 1.7.4 never passes, the texts of variable boxes and of
// finds' variable criteria written for such a desk, and a variable's new name carried into each.
import type { CommandError, Criterion, FieldType, Find, FindInput, Form, Report, Step, Test, Variable } from '../../../wire/generated/commands';
import { renameInFormula } from '../../../formula';
import { criterionNote, markVariableFind, olderFormOfCriterion, olderFormOfSteps, tableWithVariables, textItemNote, undoOlderFind } from '../../olderComputers';
import { findOf } from './designShapes';
import { checkFindWithoutVariables } from './findCheck';
import { findUsesVariable } from './findCheck';
import { invalid, noSuchField, refuse, said } from '../value/refusals';
import type { TableState } from '../ground/state';
import { stepFormula } from './variableUse';

export const noSuchVariable = (name: string, table: string): CommandError =>
  invalid(`'${table}' has no variable '${name}' any more. Somebody may have deleted it.`, said('variable.noSuch', { name, table }));

const bareIdent = (ident: string) => (ident.startsWith('_var_') ? ident.slice(5) : ident);

function variableOf(t: TableState, ident: string): Variable {
  const v = t.variables.find((x) => x.ident === ident);
  return v ?? refuse(noSuchVariable(bareIdent(ident), t.def.display_name));
}

/** Every wrapper taken off, then each step that uses a variable wrapped again with its note. */
export function storedSteps(steps: Step[], t: TableState, variables: readonly Variable[] = t.variables): Step[] {
  return olderFormOfSteps(steps, t.def, [...variables]);
}

/** Each variable box names a variable of the table and shows its note; a blank label is none, left out as the host leaves it. */
export function checkVariableBoxes(form: Form, t: TableState): Form {
  for (const item of form.items) {
    if (item.item !== 'text' || !item.variable) continue;
    const v = variableOf(t, item.variable.ident);
    if (item.variable.label != null && item.variable.label.trim() === '') delete item.variable.label;
    item.text = textItemNote(v.name);
  }
  return form;
}

/** A step that shows a certificate's printer it needs a variable: one wrapped for older desks, or one setting a variable. */
function setsOrWrapsVariable(s: Step): boolean {
  if (s.step === 'only_if') return s.variable_step != null;
  return (s.step === 'set_field' || s.step === 'fill_field') && s.field.startsWith('_var_');
}

/** A certificate is printed where the file is kept, which knows no person's variables: it may not show or set one. */
export function checkCertificateUsesNoVariable(report: Report): void {
  if (report.layout.layout !== 'certificate') return;
  const uses = report.layout.form.items.some((i) => (i.item === 'text' && i.variable != null) || (i.item === 'button' && i.steps.some(setsOrWrapsVariable)));
  if (!uses) return;
  refuse(
    invalid(
      `The certificate '${report.name}' is printed by the computer that holds the file, so it can't show or use a variable. Take the variable off it.`,
      said('variable.printed', { name: report.name }),
    ),
  );
}

/** A report is worked out where the file is kept, which knows no person's variables: it may not cover a saved find that compares with one. */
export function checkReportFindUsesNoVariable(t: TableState, report: Report): void {
  if (report.records.records !== 'saved') return;
  const find = report.records.value;
  if (!findUsesVariable(t.finds.get(find)?.find)) return;
  refuse(
    invalid(
      `The report '${report.name}' covers the saved find '${find}', which compares a field with a variable. The computer that holds the file works a report out, and it can't know your variable. Run the find in Browse first, and choose "The records found in Browse" for the report.`,
      said('variable.reportFind', { find, report: report.name }),
    ),
  );
}

type Kind = FieldType['kind'];
const textKind = (k: Kind) => k === 'text' || k === 'memo';
const numberKind = (k: Kind) => k === 'integer' || k === 'number' || k === 'decimal';
const textTests: readonly Test['test'][] = ['contains', 'starts_with', 'ends_with', 'matches'];

function kindsFit(field: Kind, variable: Kind): boolean {
  if (textKind(field)) return textKind(variable);
  if (numberKind(field)) return numberKind(variable);
  if (field === 'timestamp') return variable === 'date' || variable === 'timestamp';
  return field === variable;
}

/** One value of the same kind compared the plain way; text tests only between text and a text variable. */
export function variableTestAllowed(c: Criterion, field: Kind, variable: Kind): boolean {
  if (c.via != null || c.test === 'between' || c.test === 'empty' || c.test === 'not_empty') return false;
  if (!kindsFit(field, variable)) return false;
  return textTests.includes(c.test) ? textKind(field) && variable === 'text' : true;
}

/**
 * A saved find as kept: each variable criterion checked and written as `is` its note, with the
 * real test beside it, the other criteria checked as any kept find's, and a note in every
 * request that compares with no variable. A find sent
 * back as it was listed is read into its working form first, so it is kept the same again.
 */
export function storedFind(given: FindInput, t: TableState): Find {
  const find = findOf(given);
  if (!findUsesVariable(find)) {
    checkFindWithoutVariables(find, t.def);
    return find;
  }
  const table = t.def.display_name;
  const working = undoOlderFind(find);
  for (const request of working.requests) {
    request.criteria = request.criteria.map((c) => {
      if (c.variable == null) return c;
      const v = variableOf(t, c.variable);
      const field = t.def.fields.find((f) => f.ident === c.field) ?? refuse(noSuchField(c.field, table));
      if (!variableTestAllowed(c, field.field_type.kind, v.field_type.kind)) {
        refuse(
          invalid(
            `A find can't compare '${field.display_name}' with the variable '${v.name}' that way. Compare it as one value of the same kind: is, is not, more than, less than, or, for text, contains or starts with.`,
            said('variable.findTest', { field: field.display_name, name: v.name }),
          ),
        );
      }
      return olderFormOfCriterion(c, criterionNote(v.name));
    });
  }
  // The rest is checked before the notes go in: a note is text, whatever its field holds.
  checkFindWithoutVariables(working, t.def);
  return markVariableFind(working);
}

/**
 * Carries a variable's new name into the table's designs, before the table's list of variables
 * changes: boxes showing it get its note again, formulas naming it the new name (and the list of
 * steps holding one its wrappers again), finds comparing with it the note of the new name.
 */
export function renameVariableInDesigns(t: TableState, stored: Variable, saved: Variable): void {
  const before = tableWithVariables(t.def, t.variables);
  const after = t.variables.map((v) => (v.ident === saved.ident ? saved : v));
  const rewrite = (steps: Step[]): Step[] => {
    let changed = false;
    for (const top of steps) {
      const formula = stepFormula(top);
      const renamed = formula && renameInFormula(formula.text, before, t.def.ident, stored.ident, saved.name);
      if (formula === null || renamed === null) continue;
      formula.put(renamed);
      changed = true;
    }
    return changed ? storedSteps(steps, t, after) : steps;
  };
  for (const { design: form } of t.forms.values()) {
    for (const item of form.items) {
      if (item.item === 'text' && item.variable?.ident === stored.ident) item.text = textItemNote(saved.name);
      else if (item.item === 'button') item.steps = rewrite(item.steps);
    }
  }
  for (const { design: macro } of t.macros.values()) macro.steps = rewrite(macro.steps);
  for (const { find } of t.finds.values()) {
    for (const request of find.requests ?? []) {
      request.criteria = (request.criteria ?? []).map((c) =>
        c.variable === stored.ident ? ({ ...c, test: 'is', value: { type: 'text', value: criterionNote(saved.name) } } as Criterion) : c,
      );
    }
  }
}
