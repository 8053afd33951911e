// The start every page benchmark shares: the bench pages built by Vite into build/<folder>, served on
// loopback, and Debian's headless Chromium. `close()` ends both.
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

export const top = join(dirname(fileURLToPath(import.meta.url)), '..');

// The bench pages built into build/<folder>; when VELK_BENCH_PAGES names a folder they were built into
// already (bench/smoke.mjs builds them once for all its benches), that folder as it is.
export function buildBenchPages(folder) {
  if (process.env.VELK_BENCH_PAGES) return process.env.VELK_BENCH_PAGES;
  const out = join(top, 'build', folder);
  execFileSync('npx', ['vite', 'build', '--config', 'bench.vite.config.ts', '--logLevel', 'error'], {
    cwd: join(top, 'frontend'),
    env: { ...process.env, VELK_BENCH_OUT: out },
    stdio: 'inherit',
  });
  return out;
}

export async function startPageBench(folder) {
  const out = buildBenchPages(folder);
  const e2e = createRequire(join(top, 'e2e', 'package.json'));
  const { serveFolder } = await import(join(top, 'e2e', 'lib', 'static-server.js'));
  const { chromium } = e2e('playwright-core');
  const site = await serveFolder(out);
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run'],
  });
  return {
    site,
    browser,
    async close() {
      await browser.close();
      await site.close();
    },
  };
}
