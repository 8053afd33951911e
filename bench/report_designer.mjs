#!/usr/bin/env node
// Times the report designer's answer to a changed setting in headless Chromium: a list report's "Group by"
// changed on 10,000 and 100,000 records (a run lists at most 20,000), from the run's answer text to its
// sheets drawn, with the longest task that held the page; beside the plain SQL of the same report (its
// ordered listing with the LIMIT, and the counts per group) in SQLite on the same records. Then "Show
// only the pages" and back (the sheets' holder widened to the window and narrowed again). Printing has
// a bench of its own, bench/report_print.mjs.
// A benchmark, never a test: `node bench/report_designer.mjs [runs] [records,records]`.
import { startPageBench } from './page_bench.mjs';
import { plainSql } from './report_sql.mjs';
import { median } from './median.mjs';

const runs = Number(process.argv[2] ?? 3);
// The record counts, comma-separated (the smoke run of ./test gives a small one).
const sizes = (process.argv[3] ?? '10000,100000').split(',').map(Number);

const { site, browser, close } = await startPageBench('bench-grid');
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`${site.url.replace(/\/$/, '')}/designer.html`);
  await page.waitForFunction(() => window.benchReady === true);
  for (const count of sizes) {
    await page.evaluate((n) => window.bench.prepare(n), count);
    // One change first, so that the timed ones do not pay for the first compile of the page's code.
    await page.evaluate((n) => window.bench.change(n, null), count);
    const shown = [];
    const longest = [];
    for (let i = 0; i < runs; i++) {
      for (const groupBy of ['region', 'day']) {
        const r = await page.evaluate(([n, g]) => window.bench.change(n, g), [count, groupBy]);
        shown.push(r.shown);
        longest.push(r.longest);
      }
    }
    const sql = plainSql(count, runs);
    console.log(
      `"Group by" changed on ${count} records: shown in ${median(shown).toFixed(1)} ms (longest task ${median(longest).toFixed(1)} ms), ` +
        `plain SQL ${sql.toFixed(1)} ms, ratio ${(median(shown) / sql).toFixed(2)}`,
    );
    // "Show only the pages" and back: the sheets' holder widens to the window and narrows again.
    const widened = [];
    const widenLongest = [];
    for (let i = 0; i < runs; i++) {
      for (const width of [1000, 600]) {
        const r = await page.evaluate((w) => window.bench.widen(w), width);
        widened.push(r.shown);
        widenLongest.push(r.longest);
      }
    }
    console.log(
      `"Show only the pages" on ${count} records: shown in ${median(widened).toFixed(1)} ms (longest task ${median(widenLongest).toFixed(1)} ms)`,
    );
  }
} finally {
  await close();
}
