#!/usr/bin/env node
// Prints the page's command types before `npm run build`, as the C++ build does before it builds the
// page: builds the printer in the first configured build folder and runs it. The C++ build sets
// VELK_COMMAND_TYPES_PRINTED, having printed them already. Without a configured build the committed
// files are used (./test fails when they no longer say what the command table says).
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

if (process.env.VELK_COMMAND_TYPES_PRINTED === '1') process.exit(0);
const top = join(dirname(fileURLToPath(import.meta.url)), '..');
const build = ['dev', 'release', 'live'].map((preset) => join(top, 'build', preset)).find((dir) => existsSync(join(dir, 'build.ninja')));
if (build === undefined) {
  console.log('no configured build: the page is built with the committed command types');
  process.exit(0);
}
execFileSync('cmake', ['--build', build, '--target', 'command_types'], { stdio: 'inherit' });
execFileSync(
  join(build, 'shell', 'command_types'),
  [join(top, 'frontend/src/wire/generated/commands.ts'), join(top, 'frontend/src/wire/generated/windowCommands.ts')],
  { stdio: 'inherit', env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' } },
);
