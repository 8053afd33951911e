#!/usr/bin/env node
// Times the printing of a list report in headless Chromium, on 10,000 and 100,000 records (a run lists
// at most 20,000), grouped by region: from the program's print asking for every sheet, drawn a stretch
// at a time with the longest task that held the page meanwhile, to Chromium's PDF of them made; beside
// the plain SQL of the same report (its ordered listing with the LIMIT, and the counts per group) in
// SQLite on the same records. A benchmark, never a test: `node bench/report_print.mjs [runs] [records,records]`.
import { startPageBench } from './page_bench.mjs';
import { plainSql } from './report_sql.mjs';
import { median } from './median.mjs';

const runs = Number(process.argv[2] ?? 3);
// The record counts, comma-separated (the smoke run of ./test gives a small one).
const sizes = (process.argv[3] ?? '10000,100000').split(',').map(Number);

const { site, browser, close } = await startPageBench('bench-grid');
try {
  for (const count of sizes) {
    const drawn = [];
    const longest = [];
    const made = [];
    const whole = [];
    let sheets = 0;
    for (let i = 0; i < runs; i++) {
      // A fresh page each time, so that no run prints what an earlier one left drawn.
      const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
      page.on('pageerror', (e) => console.error('page error:', e.message));
      await page.goto(`${site.url.replace(/\/$/, '')}/designer.html`);
      await page.waitForFunction(() => window.benchReady === true);
      await page.evaluate((n) => window.bench.prepare(n), count);
      await page.evaluate((n) => window.bench.change(n, 'region'), count);
      const draw = await page.evaluate(() => window.bench.drawForPrint());
      const start = performance.now();
      const pdf = await page.pdf({ format: 'A4' });
      const pdfMs = performance.now() - start;
      sheets = (pdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g) ?? []).length;
      drawn.push(draw.shown);
      longest.push(draw.longest);
      made.push(pdfMs);
      whole.push(draw.shown + pdfMs);
      await page.close();
    }
    const sql = plainSql(count, runs);
    console.log(
      `printing ${Math.min(count, 20000)} of ${count} records, ${sheets} pages: every sheet drawn in ${median(drawn).toFixed(0)} ms ` +
        `(longest task ${median(longest).toFixed(0)} ms), the PDF made in ${median(made).toFixed(0)} ms, in all ${median(whole).toFixed(0)} ms; ` +
        `plain SQL ${sql.toFixed(1)} ms, ratio ${(median(whole) / sql).toFixed(1)}`,
    );
  }
} finally {
  await close();
}
