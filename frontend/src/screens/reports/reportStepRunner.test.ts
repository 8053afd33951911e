import { describe, expect, it } from 'vitest';
import type { SavedReport } from '../../wire/generated/commands';
import { translateIn } from '../../i18n';
import { StepFailure, StepHeld } from '../macros/stops';
import type { ReportsStore } from './reports.svelte';
import { reportStepRunner } from './reportStepRunner';

const t = (key: string, params?: Record<string, unknown>) => translateIn('en', key, params as never);

const monthly = { report: { name: 'Monthly', table: 'sales' }, folder: null } as unknown as SavedReport;

interface Seen {
  shown: string[];
  opened: string[];
  runs: number;
  printed: number;
}

function world(opts: { stays?: boolean; rows?: number; fails?: unknown; listFails?: unknown } = {}) {
  const seen: Seen = { shown: [], opened: [], runs: 0, printed: 0 };
  const store = {
    error: null as unknown,
    // A step opens the report to be looked at: on its first page, the focus off its name.
    openNow: (entry: SavedReport, preview?: boolean) => seen.opened.push(preview ? `${entry.report.name}, previewed` : entry.report.name),
    run: async () => {
      seen.runs++;
      if (opts.fails) {
        store.error = opts.fails;
        return null;
      }
      return { total_rows: String(opts.rows ?? 3), listed_rows: String(opts.rows ?? 3) };
    },
  };
  const steps = reportStepRunner({
    store: store as unknown as ReportsStore,
    list: async () => {
      if (opts.listFails) throw opts.listFails;
      return [monthly];
    },
    show: (table) => seen.shown.push(table),
    designsThen: (going, stayed) => (opts.stays ? stayed() : going()),
    print: async () => {
      seen.printed++;
    },
  });
  return { steps, seen };
}

describe('report steps of a press', () => {
  it.each([
    ['preview', 'Gone', {}, StepFailure, 'There is no report called “Gone” any more.'],
    ['print', 'Gone', {}, StepFailure, 'There is no report called “Gone” any more.'],
    ['print', 'Monthly', { stays: true }, StepHeld, 'You stayed where you were, so the rest of the steps did not run.'],
    ['print', 'Monthly', { rows: 0 }, StepFailure, '“Monthly” has nothing to print for these records, so nothing was printed.'],
    ['print', 'Monthly', { fails: new Error('the run was refused') }, StepFailure, 'the run was refused'],
    ['preview', 'Monthly', { listFails: new Error('no answer') }, StepFailure, 'no answer'],
  ] as const)('%s of %s with %o stops the press', async (kind, name, opts, stop, text) => {
    const { steps, seen } = world(opts);
    const outcome = steps.run(kind, name, null, t);
    await expect(outcome).rejects.toBeInstanceOf(stop);
    await expect(outcome).rejects.toThrow(text);
    expect(seen.printed).toBe(0);
  });

  it('a preview shows the report on its table and runs it without waiting', async () => {
    const { steps, seen } = world();
    await steps.run('preview', 'Monthly', null, t);
    expect(seen).toEqual({ shown: ['sales'], opened: ['Monthly, previewed'], runs: 1, printed: 0 });
  });

  it('a preview shows nothing when the person stays with their design, and the press goes on', async () => {
    const { steps, seen } = world({ stays: true });
    await steps.run('preview', 'Monthly', null, t);
    expect(seen).toEqual({ shown: [], opened: [], runs: 0, printed: 0 });
  });

  it('a print runs the report and prints what was drawn', async () => {
    const { steps, seen } = world({ rows: 2 });
    await steps.run('print', 'Monthly', null, t);
    expect(seen).toEqual({ shown: ['sales'], opened: ['Monthly, previewed'], runs: 1, printed: 1 });
  });
});
