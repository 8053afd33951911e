#!/usr/bin/env node
// Times the home board against the real engine: `velkora --serve` on a database with a Sales table of
// 1,000 records and 8 pinned reports, the bench page served through the program, and the board loaded
// and drawn beside the same 8 `run_report` calls sent through the page's client without drawing (one
// after another, and all at once as the board sends them). A benchmark, never a test:
//   VELK_BUILD_DIR=build/dev node bench/home_board.mjs [runs] [records]
import { existsSync } from 'node:fs';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { createRequire } from 'node:module';
import { buildBenchPages, top } from './page_bench.mjs';
import { median } from './median.mjs';

const runs = Number(process.argv[2] ?? 9);
const records = Number(process.argv[3] ?? 1000);
const e2e = createRequire(join(top, 'e2e', 'package.json'));
const { startLoopbackBridge, invokeOk, createDatabaseOk } = await import(join(top, 'e2e', 'lib', 'loopback.js'));
const { types } = await import(join(top, 'e2e', 'lib', 'static-server.js'));
const { salesTable } = await import(join(top, 'e2e', 'lib', 'sales.js'));
const { chromium } = e2e('playwright-core');

const text = (value) => ({ type: 'text', value });

const out = buildBenchPages('bench-home');

const folder = await mkdtemp(join(tmpdir(), 'velk-home-bench-'));
const bridge = await startLoopbackBridge();
const engine = async (command, args) => {
  const answer = await invokeOk(bridge, 'execute', { command: { command, args } });
  if (answer.response === 'error' || answer.error) throw new Error(`${command}: ${JSON.stringify(answer)}`);
  return answer;
};
let browser;
try {
  await createDatabaseOk(bridge, { path: join(folder, 'Shop.vlk'), displayName: 'Shop' });
  const {
    sales,
    idents: [region, customer, month, amount],
  } = await salesTable(engine, [
    ['Region', { kind: 'text' }],
    ['Customer', { kind: 'text' }],
    ['Month', { kind: 'integer' }],
    ['Amount', { kind: 'decimal', scale: 2 }],
  ]);
  const regions = ['North', 'South', 'West'];
  const edits = Array.from({ length: records }, (_, i) => ({
    edit: 'insert',
    values: {
      [region]: text(regions[i % 3]),
      [customer]: text(`Customer ${i}`),
      [month]: { type: 'integer', value: (i % 12) + 1 },
      [amount]: { type: 'decimal', value: `${(i * 37) % 500}.${String(i % 100).padStart(2, '0')}` },
    },
  }));
  await engine('commit_edit', { table: sales.ident, edits });
  const columns = [region, customer, month, amount].map((field) => ({ field, width: 1 }));
  const sum = { field: amount, summary: 'sum', label: null };
  const layouts = [
    { layout: 'list', columns, group_by: region, totals: [sum] },
    { layout: 'list', columns, group_by: month, totals: [sum, { field: amount, summary: 'average', label: null }] },
    { layout: 'list', columns, group_by: null, totals: [sum] },
    { layout: 'list', columns: columns.slice(0, 2), group_by: region, totals: [{ field: amount, summary: 'count', label: null }] },
    { layout: 'crosstab', down: region, across: month, cell: sum },
    { layout: 'chart', kind: 'bar', label: region, cell: sum },
    { layout: 'chart', kind: 'pie', label: month, cell: sum },
    { layout: 'letter', text: `Dear {${customer}},\nthank you for your order.` },
  ];
  const names = layouts.map((_, i) => `Board ${i + 1}`);
  for (let i = 0; i < layouts.length; i++) {
    const report = { name: names[i], table: sales.ident, layout: layouts[i], every_record: true };
    await engine('save_report', { report, folder: null, rename_from: null });
    await engine('pin_report', { name: names[i] });
  }

  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run'],
  });
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  // The bench page's files come from the bench build; the program answers its commands.
  await context.route(`${bridge.origin}/**`, async (route) => {
    const url = new URL(route.request().url());
    if (/^\/(invoke|events|chooser)\b/.test(url.pathname)) return route.continue();
    const file = normalize(join(out, decodeURIComponent(url.pathname)));
    if (!file.startsWith(out + sep) || !existsSync(file)) return route.fulfill({ status: 404, body: '' });
    return route.fulfill({ status: 200, contentType: types[extname(file)] ?? 'application/octet-stream', body: await readFile(file) });
  });
  const page = await context.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`${bridge.origin}/report.html?token=${bridge.token}`);
  await page.waitForFunction(() => window.benchReady === true);
  // One of each first, so that neither pays for the first compile of the page's code.
  await page.evaluate(() => window.bench.board());
  await page.evaluate(() => window.bench.runs());
  const board = [];
  const oneByOne = [];
  const together = [];
  const loads = [];
  for (let i = 0; i < runs; i++) {
    loads.push(await page.evaluate(() => window.bench.load()));
    board.push(await page.evaluate(() => window.bench.board()));
    oneByOne.push(await page.evaluate(() => window.bench.runs(false)));
    together.push(await page.evaluate(() => window.bench.runs(true)));
  }
  const [b, s, t, l] = [median(board), median(oneByOne), median(together), median(loads)];
  console.log(`home board of ${names.length} pinned reports over ${records} records, real engine, median of ${runs}:`);
  console.log(
    `  board ${b.toFixed(1)} ms; the runs one after another ${s.toFixed(1)} ms (ratio ${(b / s).toFixed(2)}), all at once ${t.toFixed(1)} ms (ratio ${(b / t).toFixed(2)})`,
  );
  console.log(`  of the board, its load (lists, descriptions and runs, drawn nowhere) ${l.toFixed(1)} ms`);
} finally {
  await browser?.close();
  await bridge.stop();
  await rm(folder, { recursive: true, force: true });
}
