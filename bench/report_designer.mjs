#!/usr/bin/env node
// Times the report designer's answer to a changed setting in headless Chromium: a list report's "Group by"
// changed on 10,000 and 100,000 records (a run lists at most 20,000), from the run's answer text to its
// sheets drawn, with the longest task that held the page; beside the plain SQL of the same report (its
// ordered listing with the LIMIT, and the counts per group) in SQLite on the same records. Then "Show
// only the pages" and back (the sheets' holder widened to the window and narrowed again), and at the
// end the printing of the last run: every sheet drawn, and its PDF made by Chromium.
// A benchmark, never a test: `node bench/report_designer.mjs [runs]`.
import { execFileSync } from 'node:child_process';
import { startPageBench } from './page_bench.mjs';

const runs = Number(process.argv[2] ?? 3);
const sizes = [10000, 100000];
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Milliseconds of the report's plain SQL on `count` records, the median of `runs`. */
function plainSql(count) {
  const script = `
import sqlite3, sys, time
n, runs = int(sys.argv[1]), int(sys.argv[2])
db = sqlite3.connect(':memory:')
db.execute('CREATE TABLE sales (_id INTEGER PRIMARY KEY, region TEXT, customer TEXT, day TEXT, amount TEXT)')
db.executemany('INSERT INTO sales (region, customer, day, amount) VALUES (?, ?, ?, ?)',
  (('Region %d' % (i % 50), 'Customer number %d' % i, '2026-%02d-15' % (i % 12 + 1), '%d.50' % (i % 1000)) for i in range(n)))
spent = []
for _ in range(runs):
  start = time.perf_counter()
  db.execute('SELECT region, customer, day, amount, region, _id FROM sales ORDER BY region, _id LIMIT 20000').fetchall()
  db.execute('SELECT region, count(*) FROM sales GROUP BY region').fetchall()
  db.execute('SELECT count(*) FROM sales').fetchall()
  spent.append((time.perf_counter() - start) * 1000)
print(sorted(spent)[len(spent) // 2])
`;
  return Number(execFileSync('python3', ['-c', script, String(count), String(runs)], { encoding: 'utf8' }).trim());
}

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
    const sql = plainSql(count);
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
  // Printing: every sheet drawn, then the PDF of the last run made by Chromium.
  const drawing = await page.evaluate(() => window.bench.drawAll());
  const start = performance.now();
  const pdf = await page.pdf({ format: 'A4' });
  const made = performance.now() - start;
  const sheets = (pdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g) ?? []).length;
  console.log(`PDF of ${sheets} pages: every sheet drawn in ${drawing.toFixed(1)} ms, the PDF made in ${made.toFixed(1)} ms`);
} finally {
  await close();
}
