// Three desks pair with one host: one with no desktop bus at all, one with a bus but no keyring on it, and one
// with a keyring. The first two say, in the list of paired computers and when signing in again, that the pairing
// lasts only until the program closes, through a reload of the page; the one with a keyring says nothing of the
// kind, and its pairing is still there when its program starts again, while the others' are gone.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { engineCall } from '../lib/customers.js';
import { liveIn } from '../lib/lived-in.js';
import { createDatabaseOk, invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { hostOnLoopback } from '../lib/two-desks.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';
import { startSessionBus } from '../lib/session-bus.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
const notKept = 'This computer could not keep the pairing in its password store, so it lasts only until Velkora closes. Pair again next time.';
const thisRun = 'Kept only until Velkora closes: this computer has no password store to keep the pairing in. Pair again next time.';

/** @type {{ folder: string, office: any, browser: any, buses: any[], desks: { what: string, env: Record<string, string>, kept: boolean, bridge: any }[] }} */
const all = { folder: '', office: null, browser: null, buses: [], desks: [] };
before(async () => {
  if (missing) return;
  all.folder = await mkdtemp(join(tmpdir(), 'velk-pairing-kept-'));
  all.office = await startLoopbackBridge();
  all.browser = await startBrowser();
  const bare = await startSessionBus();
  const keyring = await startSessionBus({ keyring: true });
  all.buses.push(bare, keyring);
  // No bus at all: the address names nothing that answers, whatever the machine running the tests has.
  const nowhere = { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(all.folder, 'no-bus')}` };
  /** @type {[string, Record<string, string>, boolean][]} */
  const starts = [
    ['no desktop bus', nowhere, false],
    ['a bus without a keyring', bare.env, false],
    ['a keyring', keyring.env, true],
  ];
  for (const [what, env, kept] of starts) all.desks.push({ what, env, kept, bridge: await startLoopbackBridge({ env }) });
});
after(async () => {
  await closeAll(
    all.browser,
    ...all.desks.map((d) => () => d.bridge?.stop()),
    ...all.buses.map((b) => () => b.stop()),
    () => all.office?.stop(),
    () => all.folder && rm(all.folder, { recursive: true, force: true }),
  );
});

test(
  'a pairing this computer cannot keep says it lasts until the program closes, and one it keeps says nothing',
  { skip: missing ?? false, timeout: 240_000 },
  async () => {
    await createDatabaseOk(all.office, { path: join(all.folder, 'Office.vlk'), displayName: 'Office' });
    await liveIn((command, args) => engineCall(all.office, command, args));
    await engineCall(all.office, 'create_user', { login: 'clerk', display_name: 'Carl Clerk', password: 'correct horse', role: 'Administrator' });
    const shared = await invokeOk(all.office, 'start_sharing', {});
    const host = hostOnLoopback(shared);
    for (const desk of all.desks) {
      const offered = await invokeOk(all.office, 'begin_pairing', {});
      const paired = await invokeOk(desk.bridge, 'pair_with_host', { host, code: offered.pairing.code });
      assert.equal(paired.remembered, desk.kept, desk.what);

      await servePageFolder(all.browser.context, desk.bridge.origin);
      const page = await all.browser.context.newPage();
      await page.setViewportSize({ width: 1000, height: 760 });
      await page.goto(desk.bridge.url);
      await page.getByRole('navigation', { name: 'Side panel' }).waitFor();
      for (const visit of ['first', 'after a reload']) {
        if (visit !== 'first') await page.reload();
        await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Sharing', exact: true }).click();
        const known = page.locator('[data-sharing-known]');
        await known.getByText('Office').waitFor();
        assert.equal(await known.getByText(thisRun).count(), desk.kept ? 0 : 1, `${desk.what}, ${visit}: the list`);
        await page.screenshot({ path: join(shots, `sharing-pairing-kept-${desk.kept ? 'kept' : 'this-run'}.png`) });
        // Signing in again says it too, and the sign-in works all the same.
        await known.getByRole('button', { name: 'Connect…' }).click();
        const dialog = page.getByRole('dialog');
        await dialog.getByText('This computer is already paired with').waitFor();
        assert.equal(await dialog.getByText(notKept).count(), desk.kept ? 0 : 1, `${desk.what}, ${visit}: the sign-in`);
        if (visit === 'first') {
          await dialog.locator('[data-join-login]').fill('clerk');
          await dialog.locator('[data-join-password]').fill('correct horse');
          await page.keyboard.press('Enter');
          await dialog.locator('[data-join-connected]').waitFor();
          await dialog.getByRole('button', { name: 'Close' }).click();
          // A connection that noted where the host answered leaves the pairing as kept as it was.
          const again = await invokeOk(desk.bridge, 'known_hosts', {});
          assert.equal(again[0].this_run_only === true, !desk.kept, desk.what);
          await invokeOk(desk.bridge, 'disconnect_from_host', {});
        } else await page.keyboard.press('Escape');
      }
      await page.close();
    }

    // The programs start again on the same desktops: only the keyring kept its pairing.
    for (const desk of all.desks) {
      await desk.bridge.stop();
      desk.bridge = await startLoopbackBridge({ env: desk.env });
      const known = await invokeOk(desk.bridge, 'known_hosts', {});
      assert.deepEqual(
        known.map((k) => [k.fingerprint, k.this_run_only ?? false]),
        desk.kept ? [[shared.fingerprint, false]] : [],
        desk.what,
      );
    }
  },
);
