// The seam through which steps preview, print and save reports as web pages. The reports area fills it in;
// until it has, such a step stops with a clear message.
import type { Translate } from '../../i18n';
import { StepFailure } from './stops';

export interface ReportSteps {
  /** Carries out the report step, or throws a stop of the step runner. */
  run(kind: 'preview' | 'print' | 'webPage', name: string, path: string | null, t: Translate): Promise<void>;
}

let given: ReportSteps | null = null;

/** Gives the runner the reports area's way of running report steps. */
export function provideReportSteps(steps: ReportSteps | null): void {
  given = steps;
}

export function reportSteps(): ReportSteps {
  return (
    given ?? {
      run: async (_kind, name, _path, t) => {
        throw new StepFailure(t('macros.noPreview', { name }));
      },
    }
  );
}
