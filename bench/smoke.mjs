#!/usr/bin/env node
// Starts every page and program benchmark of bench/ once, at its smallest size, so that a bench that no
// longer runs (a page error, a store it calls that went, a request the program refuses) is seen in ./test
// rather than by the next person who times something. It judges no figure: a bench passes when it ends
// well within its time and neither it nor its page reported a fault. The C++ suites have their own smoke
// run in CTest (`ctest -R smoke.`).
//   VELK_BUILD_DIR=build/dev node bench/smoke.mjs [name ...]
// The pages are built once for all of them; the benches that drive the program need VELK_BUILD_DIR (with
// the page built into it). The last line says "bench smoke: N passed, N failed".
import { spawn } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join, resolve as resolvePath } from 'node:path';
import { buildBenchPages, top } from './page_bench.mjs';

// Each bench with the arguments of its smallest run. A new bench gets a line here: one without one fails.
const smallest = {
  'engine_scroll.mjs': ['2000', '20', '2'],
  'form_canvas.mjs': ['1'],
  'grid_scroll.mjs': ['2000', '20'],
  'home_board.mjs': ['1', '30'],
  'macro_loop.mjs': ['20'],
  'program_print.mjs': ['200', '1'],
  'report_designer.mjs': ['1', '500'],
  'report_pages.mjs': ['1', '500'],
  'report_print.mjs': ['1', '500'],
  'start_up.mjs': ['program', '1'],
  'template_build.mjs': ['1'],
};
// What bench/ holds beside the benches: what they share.
const helpers = new Set(['median.mjs', 'page_bench.mjs', 'report_sql.mjs', 'smoke.mjs']);
// Generous for a loaded machine; the smallest runs take seconds.
const mostSeconds = 180;

const build = process.env.VELK_BUILD_DIR ? resolvePath(process.env.VELK_BUILD_DIR) : '';
const asked = process.argv.slice(2);
const benches = readdirSync(join(top, 'bench'))
  .filter((name) => name.endsWith('.mjs') && !helpers.has(name))
  .filter((name) => asked.length === 0 || asked.includes(name) || asked.includes(name.replace(/\.mjs$/, '')))
  .sort();

// The lines that say a page or the bench met a fault even where the bench went on to the end.
const faulty = /^(page error:|console:|commands the bench engine did not answer)/m;

function runOne(name, env) {
  const args = (smallest[name] ?? []).map((a) => (a === 'program' ? join(build, 'shell', 'velkora') : a));
  return new Promise((resolve) => {
    const started = performance.now();
    const child = spawn(process.execPath, [join(top, 'bench', name), ...args], { cwd: top, env, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (out += d));
    const timer = setTimeout(() => {
      out += `\nstopped after ${mostSeconds} s`;
      try {
        process.kill(-child.pid, 'SIGKILL');
      } catch {
        // already gone
      }
    }, mostSeconds * 1000);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      const seconds = (performance.now() - started) / 1000;
      const ok = code === 0 && signal === null && !faulty.test(out);
      resolve({ name, ok, seconds, out });
    });
  });
}

const env = { ...process.env, VELK_BENCH_PAGES: buildBenchPages('bench-smoke') };
if (build) env.VELK_BUILD_DIR = build;
let passed = 0;
let failed = 0;
for (const name of benches) {
  let result;
  if (!smallest[name]) {
    result = { name, ok: false, seconds: 0, out: `${name} has no smallest run in bench/smoke.mjs` };
  } else {
    result = await runOne(name, env);
  }
  if (result.ok) {
    passed++;
    console.log(`ok ${name} (${result.seconds.toFixed(1)} s)`);
  } else {
    failed++;
    console.log(`FAILED ${name} (${result.seconds.toFixed(1)} s)`);
    console.log(
      result.out
        .trim()
        .split('\n')
        .slice(-30)
        .map((line) => `  ${line}`)
        .join('\n'),
    );
  }
}
console.log(`bench smoke: ${passed} passed, ${failed} failed`);
process.exitCode = failed === 0 ? 0 : 1;
