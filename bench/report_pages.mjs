#!/usr/bin/env node
// Times the report sheets in headless Chromium: a 20,000-row list report laid out on A4 against the same
// rows drawn as one plain HTML table, and a home board of 8 pinned reports against the same 8 runs
// answered without drawing. A benchmark, never a test: run it as `node bench/report_pages.mjs`.
import { startPageBench } from './page_bench.mjs';
import { median } from './median.mjs';

const runs = Number(process.argv[2] ?? 5);
const rows = Number(process.argv[3] ?? 20000);

const { site, browser, close } = await startPageBench('bench-grid');
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`${site.url.replace(/\/$/, '')}/report.html`);
  await page.waitForFunction(() => window.benchReady === true);
  const draws = await page.evaluate(
    ([n, count]) => {
      const pages = [];
      const table = [];
      // One draw of each first, so that neither pays for the first compile of the page's code.
      window.bench.draw('pages', 100);
      window.bench.draw('table', 100);
      for (let i = 0; i < n; i++) {
        pages.push(window.bench.draw('pages', count));
        table.push(window.bench.draw('table', count));
      }
      return { pages, table };
    },
    [runs, rows],
  );
  const board = [];
  const plain = [];
  await page.evaluate(() => window.bench.board());
  await page.evaluate(() => window.bench.runs());
  for (let i = 0; i < runs; i++) {
    board.push(await page.evaluate(() => window.bench.board()));
    plain.push(await page.evaluate(() => window.bench.runs()));
  }
  const a = median(draws.pages);
  const b = median(draws.table);
  console.log(`${rows}-row list on A4: report pages ${a.toFixed(1)} ms, plain table ${b.toFixed(1)} ms, ratio ${(a / b).toFixed(2)}`);
  console.log(`home board of 8 pinned reports: ${median(board).toFixed(1)} ms, the 8 runs alone ${median(plain).toFixed(1)} ms, ratio ${(median(board) / median(plain)).toFixed(2)}`);
} finally {
  await close();
}
