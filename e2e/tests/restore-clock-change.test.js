// The restore screen on the night the clocks go back in Berlin (31 October 2027), through the real
// program in that zone: four snapshots named by the instants they were taken, two of them at 02:20 local
// time an hour apart. The list puts the one taken last first, and shows each time with its offset.
import assert from 'node:assert/strict';
import { copyFile, mkdtemp, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { backupHolding, customersDatabase, openScreen } from '../lib/customers.js';
import { invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';

// The UTC instants, and the local times and offsets the zone database gives them in Berlin.
const taken = [
  { stamp: '20271031-000000Z', shown: /02:00.*\(UTC\+2\)/ },
  { stamp: '20271031-005950Z', shown: /02:59.*\(UTC\+2\)/ },
  { stamp: '20271031-012000Z', shown: /02:20.*\(UTC\+1\)/ },
  { stamp: '20271031-012500Z', shown: /02:25.*\(UTC\+1\)/ },
];

before(async () => {
  if (missing) return;
  folder = await mkdtemp(join(tmpdir(), 'velk-clock-'));
  const shop = join(folder, 'Shop.vlk');
  bridge = await startLoopbackBridge({ env: { TZ: 'Europe/Berlin' } });
  await customersDatabase(bridge, shop, ['Name'], ['Ann', 'Bo', 'Cy']);
  await invokeOk(bridge, 'open_database', { path: shop, createAs: null });
  const made = await backupHolding(bridge, 3);
  // The snapshot the program took, under the names of that night; its own name goes.
  const backups = join(folder, 'Shop Backups');
  for (const { stamp } of taken) await copyFile(join(backups, `Shop-${made.stamp}.vlk`), join(backups, `Shop-${stamp}.vlk`));
  for (const name of await readdir(backups)) {
    if (name === `Shop-${made.stamp}.vlk`) await rm(join(backups, name));
  }
  browser = await startBrowser();
  await servePageFolder(browser.context, bridge.origin);
});

after(async () => {
  await closeAll(browser, async () => {
    await bridge?.stop();
    if (folder) await rm(folder, { recursive: true, force: true });
  });
});

test('in the hour that comes twice the latest backup is the one taken last, each time shown with its offset', { skip: missing ?? false }, async () => {
  const { page, errors } = await openScreen(browser.context, bridge, 'Control+b', 'Backup & restore');
  // The list's first points are that night's, newest first; a backup the program takes meanwhile, by
  // today's clock, is older than they are.
  const rows = page.locator('[data-restore-point]');
  await rows.nth(taken.length - 1).waitFor();
  const order = await rows.evaluateAll((all) => all.map((row) => row.getAttribute('data-restore-point')));
  assert.deepEqual(order.slice(0, taken.length), taken.map((t) => t.stamp).reverse());
  for (const { stamp, shown } of taken) {
    assert.match(await page.locator(`[data-restore-point="${stamp}"]`).innerText(), shown, stamp);
  }
  assert.deepEqual(errors, []);
  await page.close();
});
