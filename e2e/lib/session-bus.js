// A desktop session bus of a test's own, with or without a keyring on it, for a program started beside it: the
// machine's own bus and keyring are never reached. Each start has its folder; stop ends what it started.
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

/** The first line a process prints, within `ms`. */
function firstLine(child, ms, what) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${what} printed nothing`)), ms);
    createInterface({ input: child.stdout }).once('line', (line) => {
      clearTimeout(timer);
      resolve(line);
    });
    child.once('exit', (code) => reject(new Error(`${what} ended with ${code}`)));
  });
}

/**
 * Starts a session bus, and on it an unlocked keyring when `keyring` is true.
 * @param {{ keyring?: boolean }} [options]
 * @returns {Promise<{ env: Record<string, string>, stop: () => Promise<void> }>} `env` points a program at the bus
 */
export async function startSessionBus({ keyring = false } = {}) {
  const folder = await mkdtemp(join(tmpdir(), 'velk-bus-'));
  // A session bus that starts no service on demand: a bus of a desktop's own would start the machine's keyring
  // when a program asks for one, and that is the keyring this bus goes without unless it is asked for.
  const config = join(folder, 'session.conf');
  await writeFile(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=${join(folder, 'bus')}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
`,
  );
  const bus = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const children = [bus];
  const env = { DBUS_SESSION_BUS_ADDRESS: (await firstLine(bus, 10_000, 'dbus-daemon')).trim(), XDG_RUNTIME_DIR: folder };
  if (keyring) {
    const home = join(folder, 'home');
    const daemon = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
      env: { ...process.env, ...env, HOME: home, XDG_DATA_HOME: join(home, 'data') },
      stdio: ['pipe', 'ignore', 'inherit'],
    });
    children.push(daemon);
    // The login keyring is made and unlocked with the password read from its input; it prints nothing, so its
    // name on the bus says it is ready.
    daemon.stdin.end('test keyring');
    const owned = () =>
      new Promise((resolve) =>
        execFile(
          'dbus-send',
          [
            '--session',
            '--dest=org.freedesktop.DBus',
            '--print-reply',
            '/org/freedesktop/DBus',
            'org.freedesktop.DBus.NameHasOwner',
            'string:org.freedesktop.secrets',
          ],
          { env: { ...process.env, ...env } },
          (error, stdout) => resolve(!error && /boolean true/.test(stdout)),
        ),
      );
    for (let tries = 0; !(await owned()); tries++) {
      if (tries >= 100 || daemon.exitCode !== null) throw new Error('the keyring did not come onto the bus');
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  return {
    env,
    stop: async () => {
      for (const child of children.reverse()) {
        if (child.exitCode !== null) continue;
        const ended = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await ended;
      }
      await rm(folder, { recursive: true, force: true });
    },
  };
}
