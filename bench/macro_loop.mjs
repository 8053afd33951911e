#!/usr/bin/env node
// Runs a one-step macro on every one of 2,000 found records through the step runner, and the same 2,000
// saves through the grid store without the runner, in headless Chromium in one run; prints both and their
// ratio. A benchmark, never a test: run it as `node bench/macro_loop.mjs [records]`.
import { startPageBench } from './page_bench.mjs';

const rows = Number(process.argv[2] ?? 2000);

const { site, browser, close } = await startPageBench('bench-loop');
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`${site.url.replace(/\/$/, '')}/loop.html?rows=${rows}`);
  await page.waitForFunction(() => window.benchReady === true);
  const { runner, plain, zeroed, unknown } = await page.evaluate(() => window.runBench());
  if (unknown.length > 0) console.error('commands the bench engine did not answer:', unknown.join(', '));
  if (!zeroed) throw new Error('the runner did not set every record');
  const best = (list) => Math.min(...list);
  console.log(`records ${rows}, 5 rounds each, best round`);
  console.log(`through the step runner: ${best(runner).toFixed(0)} ms (${runner.map((v) => v.toFixed(0)).join(', ')})`);
  console.log(`through the grid store alone: ${best(plain).toFixed(0)} ms (${plain.map((v) => v.toFixed(0)).join(', ')})`);
  console.log(`ratio: ${(best(runner) / best(plain)).toFixed(2)}x`);
} finally {
  await close();
}
