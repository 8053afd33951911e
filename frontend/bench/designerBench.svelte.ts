// A page for the report designer benchmark: the sheets of a list report of many records, and a change of
// its "Group by" answered with a new run (parsed from its text, as the program's answer is) and drawn.
import { flushSync, mount } from 'svelte';
import './bench.css';
import { setUpLanguage, t } from '../src/i18n';
import { drawAllForPrint } from '../src/app/window/drawForPrint';
import type { FieldDef } from '../src/wire/protocol';
import type { RunReport } from '../src/wire/generated/commands';
import { newReport } from '../src/screens/reports/newReport';
import ReportPages from '../src/screens/reports/ReportPages.svelte';
import { salesFields } from './salesFields';

setUpLanguage(['en']);
const target = document.getElementById('app')!;
const fields = salesFields;
/** A run lists at most this many records, whatever the table holds. */
const listed = 20000;

/** The answer's text of the list grouped by that field (or not at all), over `count` records. */
function runText(count: number, groupBy: 'region' | 'day' | null): string {
  const base = newReport('Designer', 'list', 'sales', fields, t);
  const report = { ...base, layout: { ...(base.layout as object), group_by: groupBy } };
  const n = Math.min(count, listed);
  const row = (i: number) => [
    { type: 'text', value: `Region ${i % 50}` },
    { type: 'text', value: `Customer number ${i}` },
    { type: 'date', value: `2026-${String((i % 12) + 1).padStart(2, '0')}-15` },
    { type: 'decimal', value: `${i % 1000}.50` },
  ];
  const keyOf = (i: number) => (groupBy === 'region' ? i % 50 : groupBy === 'day' ? i % 12 : 0);
  const parts = groupBy === 'region' ? 50 : groupBy === 'day' ? 12 : 1;
  const groups = Array.from({ length: parts }, (_, k) => {
    const rows = [];
    const ids = [];
    for (let i = 0; i < n; i++) if (keyOf(i) === k) (rows.push(row(i)), ids.push(i + 1));
    const key = groupBy === null ? { type: 'null' } : row(k)[groupBy === 'region' ? 0 : 2];
    return { key, rows, count: Math.round(count / parts), totals: [], ids };
  });
  return JSON.stringify({
    report,
    columns: fields.map((f) => f.ident),
    column_fields: fields,
    groups,
    total_rows: count,
    listed_rows: n,
    totals: [],
    crosstab: null,
    chart: null,
    answers: [],
  });
}

let longest = 0;
new PerformanceObserver((list) => {
  for (const e of list.getEntries()) longest = Math.max(longest, e.duration);
}).observe({ type: 'longtask', buffered: false });

// The run is held as the reports store holds it: replaced whole, never made deeply reactive.
class Shown {
  ran = $state.raw<RunReport>(JSON.parse(runText(10, null)) as RunReport);
}
const current = new Shown();
const props: { ran: RunReport; fields: FieldDef[] } = {
  get ran() {
    return current.ran;
  },
  fields,
};
mount(ReportPages, { target, props });
flushSync();
const texts = new Map<string, string>();

(window as unknown as { bench: unknown }).bench = {
  /** Prepares the answers for `count` records, so that making them is not timed. */
  prepare(count: number): void {
    for (const g of [null, 'region', 'day'] as const) texts.set(`${count}-${g}`, runText(count, g));
  },
  /** Milliseconds from the answer's text arriving to its sheets being drawn and laid out, and the longest task. */
  async change(count: number, groupBy: 'region' | 'day' | null): Promise<{ shown: number; longest: number }> {
    const text = texts.get(`${count}-${groupBy}`)!;
    await new Promise((r) => setTimeout(r, 50));
    longest = 0;
    const start = performance.now();
    current.ran = JSON.parse(text) as RunReport;
    flushSync();
    void target.getBoundingClientRect().height;
    const shown = performance.now() - start;
    // Long tasks are reported after they end: give the page a moment to report the ones the change caused.
    await new Promise((r) => setTimeout(r, 300));
    return { shown, longest };
  },
  /**
   * Milliseconds from the holder taking another width, as "Show only the pages" gives the sheets the
   * whole window, to the sheets laid out at it, and the longest task.
   */
  async widen(width: number): Promise<{ shown: number; longest: number }> {
    await new Promise((r) => setTimeout(r, 50));
    longest = 0;
    const start = performance.now();
    target.style.width = `${width}px`;
    // The holder's new width arrives through its resize observer, before the next frame is drawn.
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    flushSync();
    void target.getBoundingClientRect().height;
    const shown = performance.now() - start;
    await new Promise((r) => setTimeout(r, 300));
    return { shown, longest };
  },
  /**
   * Milliseconds to draw every sheet as the program's print does first, a stretch at a time, and the
   * longest task meanwhile.
   */
  async drawForPrint(): Promise<{ shown: number; longest: number }> {
    await new Promise((r) => setTimeout(r, 50));
    longest = 0;
    const start = performance.now();
    await drawAllForPrint();
    void target.getBoundingClientRect().height;
    const shown = performance.now() - start;
    await new Promise((r) => setTimeout(r, 300));
    return { shown, longest };
  },
  /** Milliseconds to draw every sheet at once, as a print the page did not start does. */
  drawAll(): number {
    const start = performance.now();
    window.dispatchEvent(new Event('beforeprint'));
    void target.getBoundingClientRect().height;
    return performance.now() - start;
  },
};
(window as unknown as { benchReady: boolean }).benchReady = true;
