#!/usr/bin/env node
// Times the form canvas in headless Chromium: the first draw of a form of 200 field items against the
// plain list of the same fields, and dragging 50 chosen items on a 300-item sheet against dragging one
// item alone. A benchmark, never a test: run it as `node bench/form_canvas.mjs`.
import { startPageBench } from './page_bench.mjs';
import { median } from './median.mjs';

const runs = Number(process.argv[2] ?? 5);

const { site, browser, close } = await startPageBench('bench-grid');
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`${site.url.replace(/\/$/, '')}/form.html${process.env.VELK_BENCH_GRID === 'off' ? '?grid=off' : ''}`);
  await page.waitForFunction(() => window.benchReady === true);
  const draws = await page.evaluate((n) => {
    const canvas = [];
    const list = [];
    // One draw of each first, so that neither pays for the first compile of the page's code.
    window.bench.draw('canvas', 200);
    window.bench.draw('list', 200);
    for (let i = 0; i < n; i++) {
      canvas.push(window.bench.draw('canvas', 200));
      list.push(window.bench.draw('list', 200));
    }
    return { canvas, list };
  }, runs);
  // A short drag of each first, so that neither measured drag pays for the first compile of the moving code.
  await page.evaluate(() => window.bench.drag(300, 50, 10));
  await page.evaluate(() => window.bench.drag(1, 1, 10));
  const group = await page.evaluate(() => window.bench.drag(300, 50, 120));
  const alone = await page.evaluate(() => window.bench.drag(1, 1, 120));
  const drawRatio = median(draws.canvas) / median(draws.list);
  const longestGroup = Math.max(...group.slice(1));
  const longestAlone = Math.max(...alone.slice(1));
  console.log(`first draw, 200 items: form canvas ${median(draws.canvas).toFixed(1)} ms, plain list ${median(draws.list).toFixed(1)} ms, ratio ${drawRatio.toFixed(2)}`);
  console.log(`drag of 50 chosen on 300 items: longest frame ${longestGroup.toFixed(1)} ms; one item alone: ${longestAlone.toFixed(1)} ms; ratio ${(longestGroup / longestAlone).toFixed(2)}`);
} finally {
  await close();
}
