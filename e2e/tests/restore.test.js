// The restore screen through the real loopback bridge: a backup holds three customers, two are deleted by
// mistake, the person opens Backup & restore, examines the backup ("rows lost"), stages a restore, cancels
// it and stages it again; opening the database again brings the three back.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { backupHolding, customersDatabase, openScreen } from '../lib/customers.js';
import { invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
let shop = '';
/** @type {Awaited<ReturnType<typeof customersDatabase>> | undefined} */ let customers;

before(async () => {
  if (missing) return;
  await mkdir(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-restore-'));
  shop = join(folder, 'Shop.vlk');
  bridge = await startLoopbackBridge();
  customers = await customersDatabase(bridge, shop, ['Name'], ['Ann', 'Bo', 'Cy']);
  // Opening the file again backs it up at once, with the three customers in it.
  await invokeOk(bridge, 'open_database', { path: shop, createAs: null });
  await backupHolding(bridge, 3);
  await customers.keepFirst();
  assert.equal((await customers.rows()).length, 1);
  browser = await startBrowser();
  await servePageFolder(browser.context, bridge.origin);
});

after(async () => {
  await closeAll(browser, async () => {
    await bridge?.stop();
    if (folder) await rm(folder, { recursive: true, force: true });
  });
});

test('records deleted by mistake come back from a backup chosen on the restore screen', { skip: missing ?? false }, async () => {
  const { page, errors } = await openScreen(browser.context, bridge, 'Control+b', 'Backup & restore');
  await page.getByRole('heading', { level: 3, name: 'Today' }).waitFor();

  // The backup with the three customers, examined: it tells of the records lost since.
  const point = await backupHolding(bridge, 3);
  await page.locator(`[data-restore-point="${point.stamp}"]`).click();
  await page.getByText('The database holds 1 records now; this backup holds 3.').waitFor();
  assert.equal(await page.locator(`[data-restore-point="${point.stamp}"]`).getAttribute('aria-current'), 'true');
  await page.getByRole('button', { name: 'Restore from this backup' }).click();
  await page.locator('[data-restore-confirm]').getByText('Work done since then will not be in it.', { exact: false }).waitFor();
  await page.screenshot({ path: join(shots, 'restore-confirm.png') });
  await page.getByRole('button', { name: 'Restore', exact: true }).click();
  await page.getByText('A restore is already waiting').waitFor();
  assert.ok((await invokeOk(bridge, 'restore_points')).pending, 'the restore is staged');

  // Cancelled, then staged again.
  await page.locator('[data-restore-cancel-pending]').click();
  await page.locator('[data-restore-pending]').waitFor({ state: 'detached' });
  assert.equal((await invokeOk(bridge, 'restore_points')).pending, null);
  await page.locator(`[data-restore-point="${point.stamp}"]`).click();
  await page.getByRole('button', { name: 'Restore from this backup' }).click();
  await page.getByRole('button', { name: 'Restore', exact: true }).click();
  await page.locator('[data-restore-pending]').waitFor();
  await page.screenshot({ path: join(shots, 'restore-pending.png') });
  assert.deepEqual(errors, []);
  await page.close();

  // The next opening puts the backup in place.
  const opened = await invokeOk(bridge, 'open_database', { path: shop, createAs: null });
  assert.ok(opened.restore, 'the opening reports the restore');
  assert.equal((await customers.rows()).length, 3);
});
