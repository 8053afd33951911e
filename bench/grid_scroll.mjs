#!/usr/bin/env node
// Scrolls the data grid over 1,000,000 fake records from top to bottom in headless Chromium and prints
// frames per second and the longest frame. A benchmark, never a test: run it as `node bench/grid_scroll.mjs`.
import { startPageBench } from './page_bench.mjs';

const rows = Number(process.argv[2] ?? 1_000_000);
const frames = Number(process.argv[3] ?? 600);

const { site, browser, close } = await startPageBench('bench-grid');
try {
  const page = await browser.newPage({ viewport: { width: Number(process.env.VELK_BENCH_WIDTH ?? 1280), height: Number(process.env.VELK_BENCH_HEIGHT ?? 800) } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  page.on('console', (m) => m.type() === 'error' && console.error('console:', m.text()));
  await page.goto(`${site.url.replace(/\/$/, "")}/grid.html?rows=${rows}`);
  await page.waitForFunction(() => window.benchReady === true);
  await page.waitForSelector('[data-grid-sheet] [role=row][aria-rowindex="2"]');
  if (process.env.VELK_BENCH_SHOT) await page.screenshot({ path: process.env.VELK_BENCH_SHOT });
  // VELK_BENCH_TRACE=file.json keeps Chromium's performance trace of the scroll, to see where the time goes.
  if (process.env.VELK_BENCH_TRACE) await browser.startTracing(page, { path: process.env.VELK_BENCH_TRACE, screenshots: false, categories: (process.env.VELK_BENCH_TRACE_CATEGORIES ?? 'devtools.timeline').split(',') });
  const figures = await page.evaluate(async (count) => {
    const sheet = document.querySelector('[data-grid-sheet]');
    const reach = sheet.scrollHeight - sheet.clientHeight;
    const gaps = [];
    let last = await new Promise((r) => requestAnimationFrame(r));
    const start = last;
    for (let i = 1; i <= count; i++) {
      sheet.scrollTop = (reach * i) / count;
      const now = await new Promise((r) => requestAnimationFrame(r));
      gaps.push(now - last);
      last = now;
    }
    // Let the last pages arrive, then check that the last record is drawn.
    await new Promise((r) => setTimeout(r, 200));
    const lastRow = [...sheet.querySelectorAll('[role=row]')].map((el) => Number(el.getAttribute('aria-rowindex'))).sort((a, b) => b - a)[0];
    const drawn = sheet.querySelectorAll('[role=row]').length;
    const seconds = (last - start) / 1000;
    return { fps: count / seconds, longest: Math.max(...gaps), seconds, lastRow, drawn };
  }, frames);
  if (process.env.VELK_BENCH_TRACE) await browser.stopTracing();
  console.log(`rows ${rows}, frames ${frames}, ${figures.seconds.toFixed(2)} s`);
  console.log(`frames per second: ${figures.fps.toFixed(1)}`);
  console.log(`longest frame: ${figures.longest.toFixed(1)} ms`);
  console.log(`rows drawn at the end: ${figures.drawn}, last row index shown: ${figures.lastRow - 1}`);
} finally {
  await close();
}
