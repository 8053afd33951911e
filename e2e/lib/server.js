// The built program the browser tests start, and whether it can serve the page on loopback here
// (`startLoopbackBridge` in loopback.js starts it).
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';

export const program = join(process.env.VELK_BUILD_DIR ?? '', 'shell', 'velkora');

/** Why the program cannot serve the page here, or null when it can. */
export function servesPage() {
  if (!existsSync(program)) return `${program} is not built`;
  const usage = spawnSync(program, ['--help'], { encoding: 'utf8', timeout: 60000 });
  return `${usage.stdout}${usage.stderr}`.includes('--serve') ? null : 'the program does not serve the page on loopback yet (no --serve)';
}
