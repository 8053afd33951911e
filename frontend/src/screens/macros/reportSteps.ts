// The seam through which steps preview, print and save reports as web pages. The reports area fills in
// preview and print; until it has, such a step stops with a clear message. A web page is written through
// the web page writer, which takes a path from a stored design only when this computer chose it in this
// run, and otherwise asks with its save dialog (at most three times).
import type { Translate } from '../../i18n';
import { engineClient } from '../../engine/client';
import { messageOf } from '../../engine/said';
import { schema } from '../../app/schema.svelte';
import { exportWebPage, type ReportRun } from '../webpage/exportWebPage';
import { StepFailure } from './stops';
import type { FindInput, SavedReport } from '../../wire/generated/commands';

export interface ReportSteps {
  /** Carries out the report step, or throws a stop of the step runner. */
  run(kind: 'preview' | 'print' | 'webPage', name: string, path: string | null, t: Translate): Promise<void>;
}

let given: ReportSteps | null = null;

/** Gives the runner the reports area's way of running report steps. */
export function provideReportSteps(steps: ReportSteps | null): void {
  given = steps;
}

/**
 * Runs the report of that exact name and writes it as a web page at the step's path; an empty path writes nothing.
 * `browseFound` gives the find Browse shows when the report covers the records found in Browse, as a preview of it
 * would cover them.
 */
export async function saveReportAsWebPage(
  name: string,
  path: string | null,
  t: Translate,
  browseFound: (report: SavedReport['report']) => FindInput | null = () => null,
): Promise<void> {
  const saved = (await engineClient().reports()).find((r) => r.report.name === name);
  if (!saved) throw new StepFailure(t('webPage.step.noReport', { name }));
  const to = path?.trim() ?? '';
  if (to === '') return;
  try {
    const run = (await engineClient().runReport(saved.report, [], browseFound(saved.report))) as unknown as ReportRun;
    const def = await schema.describe(saved.report.table);
    const template = typeof saved.report.web_template === 'string' ? saved.report.web_template : null;
    await exportWebPage(run, def.fields, { to, template });
  } catch (failure) {
    throw new StepFailure(messageOf(failure, t));
  }
}

export function reportSteps(): ReportSteps {
  return (
    given ?? {
      run: async (kind, name, path, t) => {
        if (kind === 'webPage') return saveReportAsWebPage(name, path, t);
        throw new StepFailure(t('macros.noPreview', { name }));
      },
    }
  );
}
