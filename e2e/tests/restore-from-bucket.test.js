// The restore screen with an S3-compatible bucket on 127.0.0.1: the backup of three customers is copied to
// the bucket, the local backups folder is lost and two customers are deleted; the restore screen lists the
// copy as kept only off this machine, fetches it to examine it, and the next opening brings the three back.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { bucketMissing, pointAtStore, startBucket } from '../lib/bucket.js';
import { backupHolding, customersDatabase, openScreen } from '../lib/customers.js';
import { invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage() ?? bucketMissing();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
/** @type {Awaited<ReturnType<typeof startBucket>> | undefined} */ let s3;
let folder = '';
let shop = '';
/** @type {Awaited<ReturnType<typeof customersDatabase>> | undefined} */ let customers;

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
  s3 = await startBucket(join(folder, 'objects'));
  shop = join(folder, 'Shop.vlk');
  bridge = await startLoopbackBridge();
  customers = await customersDatabase(bridge, shop, ['Name'], ['Ann', 'Bo', 'Cy']);
  await pointAtStore(shop, s3.port);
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
    s3?.stop();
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
