#!/usr/bin/env node
// Times building "Customer Manager" from the schema designer's gallery through `velkora --serve` in
// headless Chromium, against a plain script in the same page sending the very same engine requests in
// order to a fresh database. A benchmark, never a test: run it as
// `VELK_BUILD_DIR=build/dev [VELK_PAGE_DIR=folder] node bench/template_build.mjs [runs]`.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { median } from './median.mjs';

const top = join(dirname(fileURLToPath(import.meta.url)), '..');
const runs = Number(process.argv[2] ?? 5);
const { startBrowser } = await import(join(top, 'e2e', 'lib', 'browser.js'));
const { createDatabaseOk, invokeOk, startLoopbackBridge } = await import(join(top, 'e2e', 'lib', 'loopback.js'));
const { servePageFolder } = await import(join(top, 'e2e', 'lib', 'page-folder.js'));

const folder = await mkdtemp(join(tmpdir(), 'velk-template-bench-'));
const bridge = await startLoopbackBridge();
const browser = await startBrowser();
await servePageFolder(browser.context, bridge.origin);
const fresh = (name) => createDatabaseOk(bridge, { path: join(folder, `${name}.vlk`), displayName: name });

try {
  const page = await browser.context.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  const builder = [];
  const plain = [];
  for (let run = 0; run <= runs; run++) {
    await fresh(`built-${run}`);
    await page.goto(bridge.url);
    await page.locator('nav').first().getByRole('button', { name: 'Schema', exact: true }).click();
    const use = page.locator('[data-template-card="customers"] [data-template-use]');
    await use.waitFor();

    // The builder's requests, as the page sends them, from the first to the last form saved.
    const sent = [];
    const seen = (request) => {
      if (request.method() === 'POST' && new URL(request.url()).pathname.startsWith('/invoke')) sent.push({ request, url: request.url(), headers: request.headers(), body: request.postData() });
    };
    page.on('request', seen);
    await use.click();
    await page.locator('[data-template-made]').waitFor({ timeout: 120_000 });
    page.off('request', seen);
    const last = sent.findLastIndex((s) => (s.body ?? '').includes('"save_form"'));
    const building = sent.slice(0, last + 1);
    const first = building[0].request.timing();
    const end = (await building.at(-1).request.response()) && building.at(-1).request.timing();
    const builderMs = end.startTime + end.responseEnd - (first.startTime + first.requestStart);

    // The same requests again, one after another, into a database of its own.
    await fresh(`plain-${run}`);
    const plainMs = await page.evaluate(async (requests) => {
      const start = performance.now();
      for (const r of requests) {
        const answer = await fetch(r.url, { method: 'POST', headers: r.headers, body: r.body });
        await answer.text();
      }
      return performance.now() - start;
    }, building.map(({ url, headers, body }) => ({ url, headers: Object.fromEntries(Object.entries(headers).filter(([k]) => !k.startsWith(':'))), body })));
    // The first run warms the program and the page and is not counted.
    if (run > 0) {
      builder.push(builderMs);
      plain.push(plainMs);
    }
    console.log(`run ${run}: ${building.length} requests, builder ${builderMs.toFixed(1)} ms, plain ${plainMs.toFixed(1)} ms${run === 0 ? ' (warm-up)' : ''}`);
  }
  const b = median(builder);
  const p = median(plain);
  console.log(`building Customer Manager: builder ${b.toFixed(1)} ms, plain script ${p.toFixed(1)} ms, ratio ${(b / p).toFixed(2)}x (target at most 1.2x)`);
} finally {
  await browser.close();
  await bridge.stop();
  await rm(folder, { recursive: true, force: true });
}
