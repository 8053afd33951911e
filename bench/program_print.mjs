#!/usr/bin/env node
// Times the printing of a list report in the program's own page, through `velkora --serve` in headless
// Chromium: a Sales table of 10,000 records by default, a list of it designed on the reports screen and
// grouped by region as a person does, then the program's print asking for every sheet, drawn a stretch
// at a time, and Chromium's PDF of them made; beside the plain SQL of the same report in SQLite on the
// same records. A benchmark, never a test: run it as
// `VELK_BUILD_DIR=build/release node bench/program_print.mjs [records] [runs]`
// (VELK_BENCH_PDF=file.pdf keeps the last PDF, to compare its pages and text with another build's).
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { plainSql } from './report_sql.mjs';
import { median } from './median.mjs';

const top = join(dirname(fileURLToPath(import.meta.url)), '..');
const records = Number(process.argv[2] ?? 10000);
const runs = Number(process.argv[3] ?? 3);
const { openAppPage, startBrowser } = await import(join(top, 'e2e', 'lib', 'browser.js'));
const { createDatabaseOk, invokeOk, startLoopbackBridge } = await import(join(top, 'e2e', 'lib', 'loopback.js'));
const { servePageFolder } = await import(join(top, 'e2e', 'lib', 'page-folder.js'));
const { salesTable, startListOf } = await import(join(top, 'e2e', 'lib', 'sales.js'));

const folder = await mkdtemp(join(tmpdir(), 'velk-print-bench-'));
const bridge = await startLoopbackBridge();
const browser = await startBrowser();
await servePageFolder(browser.context, bridge.origin);
const engine = (command, args) => invokeOk(bridge, 'execute', { command: { command, args } });
const text = (value) => ({ type: 'text', value });
try {
  await createDatabaseOk(bridge, { path: join(folder, 'Shop.vlk'), displayName: 'Shop' });
  // The records the bench page and the plain SQL use: 50 regions, a customer each, a day and an amount.
  const {
    sales,
    idents: [region, customer, day, amount],
  } = await salesTable(engine, [
    ['Region', { kind: 'text' }],
    ['Customer', { kind: 'text' }],
    ['Day', { kind: 'date' }],
    ['Amount', { kind: 'decimal', scale: 2 }],
  ]);
  for (let from = 0; from < records; from += 2000) {
    const edits = Array.from({ length: Math.min(2000, records - from) }, (_, k) => {
      const i = from + k;
      const values = {
        [region]: text(`Region ${i % 50}`),
        [customer]: text(`Customer number ${i}`),
        [day]: { type: 'date', value: `2026-${String((i % 12) + 1).padStart(2, '0')}-15` },
        [amount]: { type: 'decimal', value: `${i % 1000}.50` },
      };
      return { edit: 'insert', values };
    });
    await engine('commit_edit', { table: sales.ident, edits });
  }

  const drawn = [];
  const made = [];
  const whole = [];
  let sheets = 0;
  for (let i = 0; i < runs; i++) {
    // A fresh page each time, so that no run prints what an earlier one left drawn.
    const page = await openAppPage(browser, bridge, { width: 1280, height: 900 });
    page.on('pageerror', (e) => console.error('page error:', e.message));
    const { screen, pages } = await startListOf(page, 'Sales', 'By region');
    await screen.locator('[data-group-by]').selectOption({ label: 'Region' });
    await pages.locator('tbody[data-group] th', { hasText: 'Region: Region 0' }).first().waitFor({ timeout: 300_000 });
    await page.waitForTimeout(300);
    // What the program's print does before it opens the print dialog: every sheet drawn, a stretch per task.
    const start = performance.now();
    await page.evaluate(async () => {
      const detail = { waits: [] };
      window.dispatchEvent(new CustomEvent('velk-draw-for-print', { detail }));
      await Promise.all(detail.waits);
    });
    const shown = performance.now() - start;
    const pdf = await page.pdf({ preferCSSPageSize: true });
    const pdfMs = performance.now() - start - shown;
    sheets = (pdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g) ?? []).length;
    if (process.env.VELK_BENCH_PDF && i === runs - 1) await writeFile(process.env.VELK_BENCH_PDF, pdf);
    drawn.push(shown);
    made.push(pdfMs);
    whole.push(shown + pdfMs);
    await page.close();
  }
  const sql = plainSql(records, runs);
  console.log(
    `the program prints ${Math.min(records, 20000)} of ${records} records, ${sheets} pages: every sheet drawn in ${median(drawn).toFixed(0)} ms, ` +
      `the PDF made in ${median(made).toFixed(0)} ms, in all ${median(whole).toFixed(0)} ms; plain SQL ${sql.toFixed(1)} ms, ratio ${(median(whole) / sql).toFixed(1)}`,
  );
} finally {
  await browser.close();
  await bridge.stop();
  await rm(folder, { recursive: true, force: true });
}
