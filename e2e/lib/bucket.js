// What the restore and store tests share: the S3-compatible test server (tools/s3-test-server) on
// 127.0.0.1 with the bucket "backups", and the settings that point a database at a store.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { chmod, mkdir, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const s3Script = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'tools', 's3-test-server', 'start.js');
const s3Modules = join(dirname(s3Script), 'node_modules', '@20minutes', 's3rver');

/** Why the test server cannot run here, or null when it can. */
export function bucketMissing() {
  return existsSync(s3Modules) ? null : 'the S3 test server is not installed (tools/setup)';
}

/**
 * Starts the server with its objects in `objects` and the bucket "backups"; listings are let through its
 * own signing of bucket paths. `freeze` stops its process, so it takes connections and never answers;
 * `thaw` lets it go on; `stop` ends it, frozen or not.
 * @param {string} objects
 */
export async function startBucket(objects) {
  const child = spawn('node', [s3Script, objects, 'backups', 'loose'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const line = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once('line', resolve);
    child.once('exit', (code) => reject(new Error(`the S3 server ended with ${code}`)));
  });
  const port = /^port (\d+)$/.exec(String(line))?.[1];
  if (!port) throw new Error(`the S3 server said ${line}`);
  return {
    port: Number(port),
    freeze: () => child.kill('SIGSTOP'),
    thaw: () => child.kill('SIGCONT'),
    stop: () => {
      child.kill('SIGCONT');
      child.stdin?.end();
      child.kill('SIGTERM');
    },
  };
}

/**
 * Writes the store settings of the database at `database`: the bucket "backups" at 127.0.0.1:`port`, read
 * when the database next opens; the file holds a secret, so it is for its owner alone.
 * @param {string} database
 * @param {number} port
 * @param {{ key?: string, secret?: string }} [credentials] the test server's own by default
 */
export async function pointAtStore(database, port, { key = 'S3RVER', secret = 'S3RVER' } = {}) {
  const settings = join(`${database}.host`, 'offsite.json');
  await mkdir(dirname(settings), { recursive: true });
  const offsite = {
    s3: { bucket: 'backups', region: 'us-east-1', endpoint: `127.0.0.1:${port}`, path_style: true, insecure_http: true },
    access_key_id: key,
    secret_access_key: secret,
    prefix: '',
  };
  await writeFile(settings, JSON.stringify(offsite), { mode: 0o600 });
  await chmod(settings, 0o600);
}
