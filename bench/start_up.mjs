#!/usr/bin/env node
// Times `velkora --serve` from start to its first answered `ping`, and its resident memory when idle a
// second later, for one or two programs side by side (each started `runs` times, alternating, in a home
// of its own). A benchmark, never a test:
//   node bench/start_up.mjs build/release/shell/velkora [other/velkora] [runs]
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { median } from './median.mjs';

const programs = process.argv.slice(2).filter((a) => !/^\d+$/.test(a));
const runs = Number(process.argv.slice(2).find((a) => /^\d+$/.test(a)) ?? 7);
if (programs.length === 0) {
  console.error('usage: node bench/start_up.mjs velkora [other-velkora] [runs]');
  process.exit(2);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function once(program) {
  const home = mkdtempSync(join(tmpdir(), 'velk-start-'));
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'), XDG_DATA_HOME: join(home, '.local') };
  const started = performance.now();
  const child = spawn(program, ['--serve'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
  const line = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once('line', resolve);
    child.once('exit', () => reject(new Error(`${program} ended before it served`)));
  });
  const found = /^serving (http:\/\/127\.0\.0\.1:\d+)\/\?token=([0-9a-f]{64})/.exec(line);
  if (!found) throw new Error(`unexpected first line: ${line}`);
  const [, origin, token] = found;
  const body = JSON.stringify({ command: { command: 'ping', args: { token: 'x' } } });
  for (;;) {
    try {
      const answer = await fetch(`${origin}/invoke/execute`, {
        method: 'POST',
        headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json', origin },
        body,
      });
      await answer.text();
      if (answer.ok) break;
    } catch {
      await sleep(2);
    }
  }
  const firstPing = performance.now() - started;
  await sleep(1000);
  const rss = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${child.pid}/status`, 'utf8'))[1]) / 1024;
  child.kill('SIGTERM');
  await new Promise((resolve) => child.once('exit', resolve));
  rmSync(home, { recursive: true, force: true });
  return { firstPing, rss };
}

const results = programs.map(() => []);
for (let i = 0; i < runs; i++) for (const [p, program] of programs.entries()) results[p].push(await once(program));
const figures = results.map((r) => ({ firstPing: median(r.map((x) => x.firstPing)), rss: median(r.map((x) => x.rss)) }));
for (const [p, program] of programs.entries()) {
  console.log(`${program}: first ping ${figures[p].firstPing.toFixed(0)} ms, idle RSS ${figures[p].rss.toFixed(1)} MB (medians of ${runs})`);
}
if (programs.length === 2) {
  console.log(`ratio second/first: first ping ${(figures[1].firstPing / figures[0].firstPing).toFixed(2)}x, RSS ${(figures[1].rss / figures[0].rss).toFixed(2)}x`);
}
