// The in-browser engine's report commands: reports kept by name in their folders, run over the
// records found, and pinned to the home screen.
import type { FindInput, Value } from '../../../wire/generated/commands';
import { answer, done } from '../ground/engineCore';
import type { Handlers } from '../ground/handlerTypes';
import type { Stamped } from '../ground/state';
import { invalid, refuse, said } from '../value/refusals';
import { databaseDesignRules, dropNamed, inFolderOrder, keepNamed, keptName } from '../designs/designNames';
import { renameReport } from '../designs/designRenames';
import { reportOf } from '../designs/designShapes';
import { buttonSteps, checkStepSight, pinsInSight } from '../designs/designSight';
import { checkCertificateUsesNoVariable, checkReportFindUsesNoVariable } from '../designs/variableDesigns';
import { checkReport, checkReportTextSize } from './reportCheck';
import { runReport } from './reportRun';
import { checkCertificateForm } from './reportSaveChecks';
import { checkReportSight } from './reportSight';

export const reportHandlers = {
  list_reports: (e) =>
    answer(
      'reports',
      inFolderOrder(e.state.reports)
        .map(([, r]) => r)
        .filter((r) => e.state.tables.has(r.design.table) && e.rights(r.design.table).read)
        .map((r) => ({ report: r.design, folder: r.folder, created_at: r.created_at, updated_at: r.updated_at })),
    ),
  save_report: (e, a) => {
    const table = e.table(a.report.table);
    const given = reportOf(a.report);
    const storedLayout = e.state.reports.get((a.rename_from ?? a.report.name).trim())?.design;
    if (storedLayout) checkReportSight(e, storedLayout, true);
    checkReportSight(e, given, true);
    if (given.layout.layout === 'certificate') {
      const was = storedLayout?.table === given.table && storedLayout.layout.layout === 'certificate' ? storedLayout.layout.form : undefined;
      checkStepSight(e, table.def.ident, buttonSteps(given.layout.form), was ? buttonSteps(was).flatMap((l) => l.steps) : []);
    }
    // These two refusals name the report as it was sent, untrimmed, as the host's do.
    const named = { ...given, name: a.report.name };
    checkCertificateUsesNoVariable(named);
    checkReportFindUsesNoVariable(table, named);
    const report = checkReport(given, table.def);
    checkReportTextSize(report);
    checkCertificateForm(e, table, report, a.rename_from?.trim() || null);
    const rules = databaseDesignRules('report');
    const from = keptName(e.state.reports.keys(), a.rename_from, rules);
    const kept = keepNamed(e.state.reports as Map<string, Stamped<typeof report>>, report.name, from, report, rules);
    e.state.reports.set(report.name, { ...kept, folder: a.folder?.trim() || null });
    if (from !== null && from !== report.name) renameReport(e, from, report.name);
    return answer('report', report);
  },
  delete_report: (e, a) => {
    const stored = e.state.reports.get(a.name.trim())?.design;
    if (stored) checkReportSight(e, stored, true);
    dropNamed(e.state.reports, a.name);
    e.state.pins.reports = e.state.pins.reports.filter((p) => p !== a.name);
    return done();
  },
  run_report: (e, a) => answer('ran', runReport(e, reportOf(a.report), a.found as FindInput | null | undefined, (a.answers ?? []) as Value[])),
  list_pins: (e) => answer('pins', pinsInSight(e)),
  pin_report: (e, a) => {
    if (!e.state.reports.has(a.name)) refuse(invalid(`there is no report called '${a.name}' to pin`, said('design.noReportToPin', { name: a.name })));
    if (!e.state.pins.reports.includes(a.name)) e.state.pins.reports.push(a.name);
    return answer('pins', pinsInSight(e));
  },
  unpin_report: (e, a) => {
    e.state.pins.reports = e.state.pins.reports.filter((p) => p !== a.name);
    return answer('pins', pinsInSight(e));
  },
} satisfies Partial<Handlers>;
