// What saving a report checks beyond its layout, as the host does: a certificate shows and uses
// no variable and a report covers no saved find comparing with one, since the computer that holds
// the file works them out; and a certificate's form is held to what a saved form is held to.
import type { FindInput, Form, Report, Step } from '../generated/commands';
import type { EngineCore } from './engineCore';
import { findUsesVariable } from './findMatch';
import { checkReaches, checkWornStyles } from './formCheck';
import { invalid, refuse, said } from './refusals';
import { checkStepDesigns } from './stepChecks';
import type { TableState } from './state';

const stepUsesVariable = (s: Step) =>
  (s.step === 'only_if' && !!s.variable_step) || ((s.step === 'set_field' || s.step === 'fill_field') && s.field.startsWith('_var_'));

const formUsesVariable = (form: Form) =>
  form.items.some((i) => (i.item === 'text' && !!i.variable) || (i.item === 'button' && i.steps.some(stepUsesVariable)));

/** Before the layout's own checks: nothing a variable would have to be known for. */
export function checkReportVariables(t: TableState, report: Report): void {
  const l = report.layout;
  if (l.layout === 'certificate' && formUsesVariable(l.form)) {
    refuse(
      invalid(
        `The certificate '${report.name}' is printed by the computer that holds the file, so it can't show or use a variable. Take the variable off it.`,
        said('variable.printed', { name: report.name }),
      ),
    );
  }
  const r = report.records;
  if (r.records !== 'saved') return;
  const find = t.finds.get(r.value);
  if (find) checkCoveredFind(report, r.value, find.find);
}

/** A saved find a report covers compares with no variable, which the computer holding the file cannot know. */
export function checkCoveredFind(report: Report, name: string, find: FindInput): void {
  if (!findUsesVariable(find)) return;
  refuse(
    invalid(
      `The report '${report.name}' covers the saved find '${name}', which compares a field with a variable. The computer that holds the file works a report out, and it can't know your variable. Run the find in Browse first, and choose "The records found in Browse" for the report.`,
      said('variable.reportFind', { find: name, report: report.name }),
    ),
  );
}

/** A certificate's form: the styles it wears, its panels' sorts and the designs its buttons name. */
export function checkCertificateForm(e: EngineCore, t: TableState, report: Report, kept: string | null): void {
  const l = report.layout;
  if (l.layout !== 'certificate') return;
  checkWornStyles(e, { ...l.form, name: report.name }, t.def.ident, true);
  const stored = kept === null ? undefined : e.state.reports.get(kept)?.design.layout;
  checkReaches(e, l.form, t, stored?.layout === 'certificate' ? stored.form : undefined);
  for (const item of l.form.items) if (item.item === 'button') checkStepDesigns(e, t.def, item.label, item.steps, null);
}
