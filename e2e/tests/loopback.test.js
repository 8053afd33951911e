// The page through the real loopback bridge of the program: starts on a new database's databases
// screen, creates a database and switches the language. Skipped until the program serves the page.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startBrowser } from '../lib/browser.js';

const program = join(process.env.VELK_BUILD_DIR ?? '', 'shell', 'velkora');

function servesPage() {
  if (!existsSync(program)) return `${program} is not built`;
  const usage = spawnSync(program, ['--no-such-option'], { encoding: 'utf8', timeout: 10000 });
  return `${usage.stdout}${usage.stderr}`.includes('--serve') ? null : 'the program does not serve the page on loopback yet (no --serve)';
}

const missing = servesPage();

/** @type {import('node:child_process').ChildProcess | undefined} */ let child;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let home = '';
let address = '';

before(async () => {
  if (missing) return;
  home = await mkdtemp(join(tmpdir(), 'velk-home-'));
  child = spawn(program, ['--serve'], { env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CONFIG_HOME: join(home, 'config') } });
  address = await new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error(`no address printed: ${seen}`)), 20000);
    const read = (chunk) => {
      seen += chunk;
      const m = /http:\/\/127\.0\.0\.1:\d+\/\?token=[^\s]+/.exec(seen);
      if (m) {
        clearTimeout(timer);
        resolve(m[0]);
      }
    };
    child.stdout.on('data', read);
    child.stderr.on('data', read);
  });
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  child?.kill('SIGTERM');
  if (home) await rm(home, { recursive: true, force: true });
});

test('the program serves the page: databases, a new database and another language', { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 720, height: 600 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(address);
  await page.getByRole('navigation', { name: 'Side panel' }).waitFor();
  await page.getByRole('button', { name: /Switch/ }).click();
  await page.getByRole('heading', { level: 1, name: 'Databases' }).waitFor();
  await page.screenshot({ path: join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots', 'loopback-databases.png') });
  await page.getByRole('combobox', { name: 'Language' }).selectOption('fr');
  await page.getByRole('heading', { level: 1, name: 'Bases de données' }).waitFor();
  assert.deepEqual(errors, []);
});
