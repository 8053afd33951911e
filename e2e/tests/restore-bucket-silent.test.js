// The restore screen while the S3-compatible bucket on 127.0.0.1 is silent (its process stopped: it takes the
// connection and never answers), and while it refuses (a key it does not know): the copies on this computer show
// at once, the screen says it is still asking, then that the store did not answer or what it refused with; once
// the store answers again its copies come in. Settings says the same and never "no copies are kept off".
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { bucketMissing, pointAtStore, startBucket } from '../lib/bucket.js';
import { customersDatabase, openScreen } from '../lib/customers.js';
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

/** Writes the store's settings for the database with that access key, and opens the database again. */
async function openWithKey(key) {
  await pointAtStore(shop, s3.port, { key });
  return invokeOk(bridge, 'open_database', { path: shop, createAs: null });
}

before(async () => {
  if (missing) return;
  await mkdir(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-bucket-silent-'));
  s3 = await startBucket(join(folder, 'objects'));
  shop = join(folder, 'Shop.vlk');
  bridge = await startLoopbackBridge();
  await customersDatabase(bridge, shop, ['Name'], ['Ann', 'Bo', 'Cy']);
  await openWithKey('S3RVER');
  for (let tries = 0; ; tries += 1) {
    const { points } = await invokeOk(bridge, 'offsite_restore_points');
    if (points.length > 0) break;
    if (tries > 600) throw new Error('no copy reached the bucket');
    await new Promise((r) => setTimeout(r, 200));
  }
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

test('a silent bucket holds up none of the copies here, and the screen says it did not answer', { skip: missing ?? false, timeout: 120_000 }, async () => {
  const { page, errors } = await openScreen(browser.context, bridge, 'Control+b', 'Backup & restore');
  await page.getByText('Kept off this machine in', { exact: false }).waitFor();
  const here = (await invokeOk(bridge, 'restore_points')).points.length;
  assert.ok(here > 0);
  await page.goto('about:blank');

  s3.freeze();
  const asked = Date.now();
  const { page: silent } = await openScreen(browser.context, bridge, 'Control+b', 'Backup & restore');
  await silent.locator('[data-restore-point]').first().waitFor();
  const shown = Date.now() - asked;
  console.log(`the copy on this computer showed ${shown} ms after the screen was asked for, the bucket silent`);
  await silent.locator('[data-restore-asking]').waitFor();
  await silent.getByText('No answer yet from', { exact: false }).waitFor({ timeout: 15_000 });
  await silent.screenshot({ path: join(shots, 'restore-bucket-slow.png') });
  const incomplete = silent.locator('[data-restore-incomplete]');
  await incomplete.waitFor({ timeout: 45_000 });
  assert.match((await incomplete.textContent()) ?? '', /no answer came from the bucket 'backups' on 127\.0\.0\.1:\d+ within 30 seconds\./);
  assert.equal(await silent.locator('[data-restore-point]').count(), here, 'the copies here stay listed');
  await silent.screenshot({ path: join(shots, 'restore-bucket-silent.png') });

  // The other screens of the window went on meanwhile: Settings shows the store, not "nothing is kept off".
  await silent.locator('body').press('Control+,');
  await silent.getByText('Copies are kept in', { exact: false }).or(silent.getByText('No copies are being kept off this machine')).first().waitFor();
  assert.equal(await silent.getByText('No copies are being kept off this machine').count(), 0);

  // The bucket answers again: a fresh look at the list has its copies in.
  s3.thaw();
  await silent.locator('body').press('Control+b');
  await silent.getByRole('heading', { level: 1, name: 'Backup & restore' }).waitFor();
  await silent.getByText('Kept off this machine in', { exact: false }).waitFor({ timeout: 60_000 });
  assert.equal(await silent.locator('[data-restore-incomplete]').count(), 0);
  assert.deepEqual(errors, []);
  await page.close();
  await silent.close();
});

test('a bucket that refuses is said to refuse, in the list and in Settings', { skip: missing ?? false, timeout: 120_000 }, async () => {
  await openWithKey('NOT-A-KEY-IT-KNOWS');
  const { page, errors } = await openScreen(browser.context, bridge, 'Control+b', 'Backup & restore');
  await page.locator('[data-restore-point]').first().waitFor();
  const incomplete = page.locator('[data-restore-incomplete]');
  await incomplete.waitFor({ timeout: 45_000 });
  const said = (await incomplete.textContent()) ?? '';
  console.log(`the list said: ${said}`);
  assert.match(said, /403 from listing the bucket/);
  await page.screenshot({ path: join(shots, 'restore-bucket-refused.png') });
  // Settings counts no copies there: it says that the store could not be listed, and why.
  for (let tries = 0; ; tries += 1) {
    await page.locator('body').press('Control+,');
    const unlisted = page.getByText('The copies kept there could not be counted', { exact: false });
    await unlisted
      .or(page.getByText('copies are there', { exact: false }))
      .or(page.getByText('copy is there', { exact: false }))
      .first()
      .waitFor();
    if ((await unlisted.count()) > 0) break;
    if (tries > 30) assert.fail('Settings never said the store could not be listed');
    await page.locator('body').press('Control+b');
    await new Promise((r) => setTimeout(r, 1000));
  }
  const unlisted = page.getByText('The copies kept there could not be counted', { exact: false });
  assert.match((await unlisted.textContent()) ?? '', /403/);
  await unlisted.scrollIntoViewIfNeeded();
  await page.screenshot({ path: join(shots, 'settings-bucket-refused.png') });
  assert.deepEqual(errors, []);
  await page.close();
});
