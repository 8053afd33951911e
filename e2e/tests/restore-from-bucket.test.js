// The restore screen with an S3-compatible bucket on 127.0.0.1: the backup of three customers is copied to
// the bucket, the local backups folder is lost and two customers are deleted; the restore screen lists the
// copy as kept only off this machine, fetches it to examine it, and the next opening brings the three back.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { chmod, mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { backupHolding, customersDatabase, openScreen } from '../lib/customers.js';
import { invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const s3Script = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'tools', 's3-test-server', 'start.js');
const s3Modules = join(dirname(s3Script), 'node_modules', '@20minutes', 's3rver');
const missing = servesPage() ?? (existsSync(s3Modules) ? null : 'the S3 test server is not installed (tools/setup)');
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
/** @type {import('node:child_process').ChildProcess | undefined} */ let s3;
let folder = '';
let shop = '';
/** @type {Awaited<ReturnType<typeof customersDatabase>> | undefined} */ let customers;

/** Starts the S3 server with the bucket "backups"; listings are let through its own signing of bucket paths. */
async function startS3(objects) {
  s3 = spawn('node', [s3Script, objects, 'backups', 'loose'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const line = await new Promise((resolve, reject) => {
    createInterface({ input: s3.stdout }).once('line', resolve);
    s3.once('exit', (code) => reject(new Error(`the S3 server ended with ${code}`)));
  });
  const port = /^port (\d+)$/.exec(String(line))?.[1];
  if (!port) throw new Error(`the S3 server said ${line}`);
  return Number(port);
}

/** Waits until a restore point of the database has its copy in the bucket. */
async function copiedOff() {
  for (let tries = 0; tries < 600; tries += 1) {
    const { points } = await invokeOk(bridge, 'offsite_restore_points');
    const copied = points.find((p) => p.off_machine !== null);
    if (copied) return copied;
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error('no copy reached the bucket');
}

before(async () => {
  if (missing) return;
  await mkdir(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-bucket-'));
  const port = await startS3(join(folder, 'objects'));
  shop = join(folder, 'Shop.vlk');
  bridge = await startLoopbackBridge();
  customers = await customersDatabase(bridge, shop, ['Name'], ['Ann', 'Bo', 'Cy']);
  // The store is read when the database opens; its secret file is for its owner alone.
  const settings = join(`${shop}.host`, 'offsite.json');
  await mkdir(dirname(settings), { recursive: true });
  const offsite = {
    s3: { bucket: 'backups', region: 'us-east-1', endpoint: `127.0.0.1:${port}`, path_style: true, insecure_http: true },
    access_key_id: 'S3RVER',
    secret_access_key: 'S3RVER',
    prefix: '',
  };
  await writeFile(settings, JSON.stringify(offsite), { mode: 0o600 });
  await chmod(settings, 0o600);
  const opened = await invokeOk(bridge, 'open_database', { path: shop, createAs: null });
  assert.equal(opened.off_machine_error, null);
  await copiedOff();
  // The folder of local backups is lost, and two customers are deleted by mistake.
  await rm(opened.backups, { recursive: true, force: true });
  await customers.keepFirst();
  browser = await startBrowser();
  await servePageFolder(browser.context, bridge.origin);
});

after(async () => {
  await closeAll(browser, async () => {
    await bridge?.stop();
    if (s3) {
      s3.stdin?.end();
      s3.kill('SIGTERM');
    }
    if (folder) await rm(folder, { recursive: true, force: true });
  });
});

test('a backup kept only in the bucket is fetched, examined and restored from the restore screen', { skip: missing ?? false }, async () => {
  const { page, errors } = await openScreen(browser.context, bridge, 'Control+b', 'Backup & restore');
  await page.getByText('Kept off this machine in', { exact: false }).waitFor();

  const held = await backupHolding(bridge, 3);
  assert.equal(held.on_this_computer, null, 'nothing is left on this computer');
  const row = page.locator(`[data-restore-point="${held.stamp}"]`);
  assert.equal((await row.textContent()).includes('Only off this machine'), true);
  await row.click();
  await page.locator('[data-restore-warning="CameFromOffMachine"]').waitFor();
  await page.getByText('The database holds 1 records now; this backup holds 3.').waitFor();
  await page.screenshot({ path: join(shots, 'restore-from-bucket.png') });
  await page.getByRole('button', { name: 'Restore from this backup' }).click();
  await page.getByRole('button', { name: 'Restore', exact: true }).click();
  await page.locator('[data-restore-pending]').waitFor();
  assert.deepEqual(errors, []);
  await page.close();

  const opened = await invokeOk(bridge, 'open_database', { path: shop, createAs: null });
  assert.ok(opened.restore, 'the opening reports the restore');
  assert.equal((await customers.rows()).length, 3);
});
