// A page for the report benchmarks: a list report of many rows laid out as A4 sheets against the same
// rows as one plain table; and a home board of pinned reports against the same runs without drawing.
// Opened through a running program (its address carries the run's token) the board and the runs go to
// the real engine through the page's own client; opened alone, an engine in the page answers.
import { flushSync, mount, unmount } from 'svelte';
import './bench.css';
import { setUpLanguage, t } from '../src/i18n';
import type { RunReport } from '../src/wire/generated/commands';
import { startHost } from '../src/engine/host';
import { desktopHost } from '../src/app/window/desktop';
import { inShell } from '../src/engine/bridge';
import { engineClient } from '../src/engine/client';
import type { SavedReport } from '../src/wire/generated/commands';
import { newReport } from '../src/screens/reports/newReport';
import { schema } from '../src/app/schema.svelte';
import ReportPages from '../src/screens/reports/ReportPages.svelte';
import HomeScreen from '../src/screens/home/HomeScreen.svelte';
import { home } from '../src/screens/home/home.svelte';
import PlainTable from './PlainTable.svelte';
import { salesFields } from './salesFields';

setUpLanguage(['en']);
const target = document.getElementById('app')!;
const fields = salesFields;

function runOf(name: string, count: number): RunReport {
  const report = newReport(name, 'list', 'sales', fields, t);
  const rows = Array.from({ length: count }, (_, i) => [
    { type: 'text', value: `Region ${i % 7}` },
    { type: 'text', value: `Customer number ${i}` },
    { type: 'date', value: `2026-${String((i % 12) + 1).padStart(2, '0')}-15` },
    { type: 'decimal', value: `${i}.50` },
  ]);
  return {
    report,
    columns: fields.map((f) => f.ident),
    column_fields: fields as never,
    groups: [{ key: { type: 'null' }, rows: rows as never, count, totals: [], ids: rows.map((_, i) => i + 1) }],
    total_rows: count,
    listed_rows: count,
    totals: [],
    crosstab: null,
    chart: null,
    answers: [],
  };
}

const cardRows = 200;
const runText = (name: string) => JSON.stringify(runOf(name, cardRows));
const boardNames = Array.from({ length: 8 }, (_, i) => `Report ${i + 1}`);
const answers = new Map(boardNames.map((n) => [n, runText(n)]));

const real = inShell();
if (real) {
  startHost(desktopHost());
} else {
  // An engine in the page: each answer is parsed from its text, as an answer from the program is.
  startHost({
    engine: {
      execute: async (c) => {
        const args = (c.args ?? {}) as { report?: { name: string } };
        switch (c.command) {
          case 'run_report':
            return { response: 'ran', data: JSON.parse(answers.get(args.report!.name)!) };
          case 'list_reports':
            return {
              response: 'reports',
              data: boardNames.map((n) => ({ report: runOf(n, 0).report, folder: null, created_at: '', updated_at: '' })),
            } as never;
          case 'list_pins':
            return { response: 'pins', data: { reports: boardNames, queries: [] } };
          case 'list_finds':
          case 'list_queries':
            return { response: c.command === 'list_finds' ? 'finds' : 'queries', data: [] } as never;
          case 'describe_table':
            return {
              response: 'table',
              data: { ident: 'sales', display_name: 'Sales', fields, unique_together: [], rights: { create: true, update: true, delete: true } },
            } as never;
          default:
            return { response: 'tables', data: [{ ident: 'sales', display_name: 'Sales' }] } as never;
        }
      },
    },
  });
  schema.tables = [{ ident: 'sales', display_name: 'Sales' } as never];
}

/** The pinned reports, in board order: the program's own, or the page engine's. */
async function pinned(): Promise<SavedReport['report'][]> {
  if (!real) return boardNames.map((n) => runOf(n, 0).report as never);
  const [saved, board] = await Promise.all([engineClient().reports(), engineClient().pins()]);
  return board.reports.map((name) => saved.find((s) => s.report.name === name)!.report);
}

const layoutDone = () => void target.getBoundingClientRect().height;

(window as unknown as { bench: unknown }).bench = {
  /** Milliseconds from mounting to the layout being done. */
  draw(kind: 'pages' | 'table', count: number): number {
    const ran = runOf('Bench', count);
    const start = performance.now();
    const shown =
      kind === 'pages'
        ? mount(ReportPages, { target, props: { ran, fields } })
        : mount(PlainTable, { target, props: { rows: ran.groups[0]!.rows.map((r) => r.map((v) => String((v as { value: unknown }).value))) } });
    flushSync();
    layoutDone();
    const spent = performance.now() - start;
    void unmount(shown);
    return spent;
  },
  /** The home board of 8 pinned reports, loaded and drawn. */
  async board(): Promise<number> {
    const count = real ? (await engineClient().pins()).reports.length : boardNames.length;
    // The board keeps its cards between visits: without this the cards of the last load are drawn at once.
    home.reportCards = [];
    home.queryCards = [];
    const start = performance.now();
    const shown = mount(HomeScreen, { target });
    while (target.querySelectorAll('[data-home-card] [data-report-pages]').length < count) await new Promise((r) => setTimeout(r, 0));
    flushSync();
    layoutDone();
    const spent = performance.now() - start;
    void unmount(shown);
    return spent;
  },
  /** The board's load alone: its lists, descriptions and runs, drawn nowhere. */
  async load(): Promise<number> {
    home.reportCards = [];
    home.queryCards = [];
    const start = performance.now();
    await home.load();
    return performance.now() - start;
  },
  /** The same 8 runs, answered and read, drawn nowhere: one after another, or all sent at once. */
  async runs(together = false): Promise<number> {
    const list = await pinned();
    const start = performance.now();
    if (together) await Promise.all(list.map((report) => engineClient().runReport(report as never, [])));
    else for (const report of list) await engineClient().runReport(report as never, []);
    return performance.now() - start;
  },
};
(window as unknown as { benchReady: boolean }).benchReady = true;
