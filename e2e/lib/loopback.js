// Starts `velkora --serve --port 0` and reads the address it prints; stops it at the end.
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

/**
 * @param {{ env?: Record<string, string>, args?: string[], forTests?: boolean }} [extra] more environment and
 *   command-line arguments for this start; `forTests: false` starts it as `./run --serve` does, without
 *   the queue of dialog answers that only the browser tests may fill
 * @returns {Promise<{ url: string, origin: string, port: number, token: string, home: string, pid: number,
 *   stop: () => Promise<number | null> }>}
 */
export async function startLoopbackBridge(extra = {}) {
  const build = process.env.VELK_BUILD_DIR;
  if (!build) throw new Error('VELK_BUILD_DIR names the build folder');
  const home = await mkdtemp(join(tmpdir(), 'velk-serve-'));
  const child = spawn(
    join(build, 'shell', 'velkora'),
    ['--serve', '--port', '0', ...(extra.forTests === false ? [] : ['--test-dialogs']), ...(extra.args ?? [])],
    {
      // No region unless a test names one: the page then writes values as the browser's language does,
      // whatever the machine running the tests is set to.
      env: { ...process.env, LC_ALL: 'C.UTF-8', HOME: home, XDG_DATA_HOME: join(home, 'data'), ...(extra.env ?? {}) },
      stdio: ['ignore', 'pipe', 'inherit'],
    },
  );
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const line = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    const timer = setTimeout(() => reject(new Error('velkora --serve printed no address')), 60_000);
    lines.once('line', (text) => {
      clearTimeout(timer);
      resolve(text);
    });
    child.once('exit', (code) => reject(new Error(`velkora --serve ended with ${code}`)));
  });
  const match = /^serving (http:\/\/127\.0\.0\.1:(\d+)\/)\?token=([0-9a-f]{64})$/.exec(String(line));
  if (!match) throw new Error(`unexpected first line: ${line}`);
  return {
    url: `${match[1]}?token=${match[3]}`,
    origin: match[1].slice(0, -1),
    port: Number(match[2]),
    token: match[3],
    home,
    pid: child.pid,
    stop: async () => {
      child.kill('SIGTERM');
      const code = await exited;
      await rm(home, { recursive: true, force: true });
      return code;
    },
  };
}

/**
 * Sends one window command to a started bridge, as the page's loopback adapter does.
 * @param {{ origin: string, token: string }} bridge
 * @param {string} command
 * @param {unknown} args
 * @returns {Promise<{ status: number, value: any }>}
 */
export async function invokeBridge(bridge, command, args) {
  const res = await fetch(`${bridge.origin}/invoke/${command}`, {
    method: 'POST',
    headers: { authorization: `Bearer ${bridge.token}`, 'content-type': 'application/json' },
    body: JSON.stringify(args),
  });
  return { status: res.status, value: await res.json() };
}

/**
 * Like `invokeBridge`, for a command that must succeed: a refusal fails the test with the bridge's answer.
 * @param {{ origin: string, token: string }} bridge
 * @param {string} command
 * @param {unknown} args
 */
export async function invokeOk(bridge, command, args) {
  const { status, value } = await invokeBridge(bridge, command, args);
  if (status !== 200) throw new Error(`${command} answered ${status}: ${JSON.stringify(value)}`);
  return value;
}

/**
 * Queues the answers the next file dialogs give (a path, or null for a cancelled dialog); resolves
 * with the bridge's status.
 * @param {{ origin: string, token: string }} bridge
 * @param {(string | null)[]} answers
 */
export async function queueDialogAnswers(bridge, answers) {
  const res = await fetch(`${bridge.origin}/test/dialog-answers`, {
    method: 'POST',
    headers: { authorization: `Bearer ${bridge.token}` },
    body: JSON.stringify(answers),
  });
  await res.arrayBuffer();
  return res.status;
}

/**
 * Creates a database as the page does: the path is chosen in the save dialog (answered from the queue),
 * then made; resolves with the bridge's answer to `create_database`.
 * @param {{ origin: string, token: string }} bridge
 * @param {{ path: string, displayName: string }} args
 * @returns {Promise<{ status: number, value: any }>}
 */
export async function createDatabase(bridge, args) {
  const queued = await queueDialogAnswers(bridge, [args.path]);
  if (queued !== 200) throw new Error(`the dialog answer for ${args.path} was not queued: ${queued}`);
  const suggested = args.path.split('/').at(-1) ?? '';
  const chosen = await invokeOk(bridge, 'choose_database_to_create', { suggested });
  if (chosen !== args.path) throw new Error(`the save dialog answered ${JSON.stringify(chosen)}`);
  return invokeBridge(bridge, 'create_database', args);
}

/**
 * Like `createDatabase`, for a database that must be made: a refusal fails the test with the answer.
 * @param {{ origin: string, token: string }} bridge
 * @param {{ path: string, displayName: string }} args
 */
export async function createDatabaseOk(bridge, args) {
  const { status, value } = await createDatabase(bridge, args);
  if (status !== 200) throw new Error(`create_database answered ${status}: ${JSON.stringify(value)}`);
  return value;
}
