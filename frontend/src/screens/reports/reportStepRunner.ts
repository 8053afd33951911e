// A press's report steps as the reports screen carries them out: preview shows the saved report and
// runs it without waiting on the person; print waits for the design question, runs it, and prints
// what was drawn. Saving a web page goes through the web page writer as before.
import { tick } from 'svelte';
import type { Translate } from '../../i18n';
import type { SavedReport } from '../../wire/generated/commands';
import { engineClient } from '../../engine/client';
import { messageOf } from '../../engine/said';
import { closing } from '../../app/window/closing.svelte';
import { navigation } from '../../app/window/navigation.svelte';
import { printPage } from '../../app/window/appearance.svelte';
import { saveReportAsWebPage, type ReportSteps } from '../macros/reportSteps';
import { StepFailure, StepHeld } from '../macros/stops';
import { reports, type ReportsStore } from './reports.svelte';
import { printSetup } from './paper';

export interface ReportStepDeps {
  store: ReportsStore;
  list: () => Promise<SavedReport[]>;
  show: (table: string) => void;
  /** Asks about unsaved report designs first, then goes on or stays. */
  designsThen: (going: () => void, stayed: () => void) => void;
  print: () => Promise<void>;
}

function pageDeps(): ReportStepDeps {
  return {
    store: reports,
    list: () => engineClient().reports(),
    show: (table) => navigation.show({ screen: 'reports', table }),
    designsThen: (going, stayed) => closing.designsThen(going, stayed, 'report'),
    print: async () => {
      await tick();
      await printPage(reports.current ? printSetup(reports.current.report) : undefined);
    },
  };
}

export function reportStepRunner(deps: ReportStepDeps = pageDeps()): ReportSteps {
  // Opened to be looked at, not designed: the screen shows its first page.
  const open = (entry: SavedReport) => {
    deps.show(entry.report.table);
    deps.store.openNow(entry, true);
  };
  return {
    async run(kind, name, path, t: Translate) {
      if (kind === 'webPage') return saveReportAsWebPage(name, path, t, (report) => deps.store.browseFound(report as never));
      let saved: SavedReport | undefined;
      try {
        saved = (await deps.list()).find((r) => r.report.name === name);
      } catch (failure) {
        throw new StepFailure(messageOf(failure, t));
      }
      if (!saved) throw new StepFailure(t('formView.steps.noReport', { name }));
      const entry = saved;
      if (kind === 'preview') {
        // The step goes on at once; when the person stays with their design, nothing is shown.
        deps.designsThen(
          () => {
            open(entry);
            void deps.store.run();
          },
          () => {},
        );
        return;
      }
      const went = await new Promise<boolean>((resolve) =>
        deps.designsThen(
          () => resolve(true),
          () => resolve(false),
        ),
      );
      if (!went) throw new StepHeld(t('formView.steps.heldStayed'));
      open(entry);
      const ran = await deps.store.run();
      if (deps.store.error) throw new StepFailure(messageOf(deps.store.error, t));
      if (!ran || Number(ran.total_rows) === 0) throw new StepFailure(t('formView.steps.nothingToPrint', { name }));
      await deps.print();
    },
  };
}
