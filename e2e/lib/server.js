// Starts the built program with the loopback bridge in a home of its own, for browser tests.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const program = join(process.env.VELK_BUILD_DIR ?? '', 'shell', 'velkora');

/** Why the program cannot serve the page here, or null when it can. */
export function servesPage() {
  if (!existsSync(program)) return `${program} is not built`;
  const usage = spawnSync(program, ['--help'], { encoding: 'utf8', timeout: 60000 });
  return `${usage.stdout}${usage.stderr}`.includes('--serve') ? null : 'the program does not serve the page on loopback yet (no --serve)';
}

/** Starts `velkora --serve` and resolves with the address it prints and a stop function. */
export async function startServer(prefix = 'velk-home-') {
  const home = await mkdtemp(join(tmpdir(), prefix));
  const child = spawn(program, ['--serve', '--test-dialogs'], {
    // No region: the page writes values as the browser's language does, whatever the machine is set to.
    env: { ...process.env, LC_ALL: 'C.UTF-8', HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CONFIG_HOME: join(home, 'config') },
  });
  const stop = async () => {
    child.kill('SIGTERM');
    await rm(home, { recursive: true, force: true });
  };
  const address = await new Promise((resolve, reject) => {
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
  }).catch(async (e) => {
    await stop();
    throw e;
  });
  return { address, home, stop };
}
