// What saving a report checks beyond its layout, as the host does: a certificate's form is held to
// what a saved form is held to.
import type { Report } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { checkReaches, checkWornStyles } from '../designs/formCheck';
import { checkStepDesigns } from '../designs/stepChecks';
import type { TableState } from '../ground/state';

/** A certificate's form: the styles it wears, its panels' sorts and the designs its buttons name. */
export function checkCertificateForm(e: EngineCore, t: TableState, report: Report, kept: string | null): void {
  const l = report.layout;
  if (l.layout !== 'certificate') return;
  checkWornStyles(e, { ...l.form, name: report.name }, t.def.ident, true);
  const stored = kept === null ? undefined : e.state.reports.get(kept)?.design.layout;
  checkReaches(e, l.form, t, stored?.layout === 'certificate' ? stored.form : undefined);
  for (const item of l.form.items) if (item.item === 'button') checkStepDesigns(e, t.def, item.label, item.steps, null);
}
