// The people screen through the real loopback bridge: the administrator adds the account "clerk" (a short
// password keeps Add from working), lets the User role see Customers only in Oslo with Notes hidden,
// suspends and lets back in clerk, and reads the sign-in log; the engine then holds exactly that grant.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { customersDatabase, engineCall, openScreen } from '../lib/customers.js';
import { startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
let customers = null;

const engine = (command, args) => engineCall(bridge, command, args);

before(async () => {
  if (missing) return;
  await mkdir(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-people-'));
  bridge = await startLoopbackBridge();
  customers = (await customersDatabase(bridge, join(folder, 'Shop.vlk'), ['Name', 'City', 'Notes'], [])).table;
  browser = await startBrowser();
  await servePageFolder(browser.context, bridge.origin);
});

after(async () => {
  await closeAll(browser, async () => {
    await bridge?.stop();
    if (folder) await rm(folder, { recursive: true, force: true });
  });
});

/** Waits until the page is not sending a change any more (the boxes are enabled again). */
const settled = (page) =>
  page.waitForFunction(
    () => !(/** @type {HTMLInputElement | null} */ (document.querySelector('[data-people-grant="Customers"] [data-people-may="read"]'))?.disabled),
  );

test(
  'the administrator adds clerk, grants the User role Oslo customers without notes, suspends and lets clerk back in',
  { skip: missing ?? false },
  async () => {
    const { page, errors } = await openScreen(browser.context, bridge, 'Control+u', 'Users & permissions');
    await page.getByText('Nobody else has an account on this database yet.').waitFor();

    await page.locator('[data-people-add]').click();
    await page.locator('[data-people-new-name]').fill('Clara Clerk');
    await page.locator('[data-people-new-login]').fill('clerk');
    await page.locator('[data-people-new-password]').fill('12345');
    const add = page.locator('[data-people-add-form] button[type="submit"]');
    assert.equal(await add.isDisabled(), true, 'a 5-character password keeps Add disabled');
    assert.equal(await page.locator('[data-people-new-password]').getAttribute('type'), 'password');
    assert.equal(await page.locator('[data-people-new-role] option:checked').textContent(), 'Standard');
    await page.locator('[data-people-new-password]').fill('long enough');
    await add.click();
    const row = page.locator('[data-people-user="clerk"]');
    await row.waitFor();
    assert.equal(await page.locator('[data-people-add-form]').count(), 0);

    // The User role ("Standard") is open at load with every right on the new table; it keeps only seeing,
    // only in Oslo, without the notes.
    assert.equal(await page.locator('[data-people-role="User"]').getAttribute('aria-pressed'), 'true');
    const grant = page.locator('[data-people-grant="Customers"]');
    for (const right of ['create', 'update', 'delete']) {
      assert.equal(await grant.locator(`[data-people-may="${right}"]`).isChecked(), true);
      // By keyboard: Space flips the box, which has the focus again once the engine is done.
      await grant.locator(`[data-people-may="${right}"]`).press('Space');
      await page.waitForFunction(
        (r) => /** @type {HTMLInputElement | null} */ (document.querySelector(`[data-people-grant="Customers"] [data-people-may="${r}"]`))?.checked === false,
        right,
      );
      await settled(page);
      await page.waitForFunction((r) => document.activeElement?.matches(`[data-people-grant="Customers"] [data-people-may="${r}"]`) ?? false, right);
    }
    await grant.locator('[data-people-filter]').fill('City = "Oslo"');
    await grant.locator('[data-people-filter]').press('Enter');
    await settled(page);
    await page.waitForFunction(() => document.activeElement?.matches('[data-people-grant="Customers"] [data-people-filter]') ?? false);
    await grant.locator('[data-people-fields]').click();
    await page.locator('[data-people-access="Notes"]').selectOption('hidden');
    await page.waitForFunction(() => document.querySelector('[data-people-grant="Customers"] [data-people-fields]')?.textContent.includes('●'));
    assert.equal(await page.locator('[role="alert"]').count(), 0, 'no change was refused');

    const notes = customers.fields.find((f) => f.display_name === 'Notes').ident;
    const described = (await engine('describe_role', { role: 'User' })).data;
    const held = described.grants.find((g) => g.table === customers.ident);
    assert.deepEqual(held.permissions, { read: true, create: false, update: false, delete: false });
    assert.equal(held.filter, 'City = "Oslo"');
    assert.deepEqual(held.field_access, { [notes]: 'hidden' });

    // Suspending and letting back in act at once.
    await row.getByRole('button', { name: 'Suspend' }).click();
    await row.locator('[data-people-suspended]').waitFor();
    const listed = (await engine('list_users')).data;
    assert.equal(listed.find((u) => u.login === 'clerk').is_active, false);
    // By keyboard: the button, disabled while the engine works, has the focus again once it is done.
    await row.getByRole('button', { name: 'Let back in' }).press('Enter');
    await row.locator('[data-people-suspended]').waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.activeElement?.matches('[data-people-user="clerk"] [data-people-active]') ?? false);

    // Nobody signed in from another computer.
    await page.locator('[data-signins-toggle]').click();
    await page.getByText('Nobody has signed in from another computer yet.').waitFor();
    await page.screenshot({ path: join(shots, 'people-screen.png'), fullPage: true });
    assert.deepEqual(errors, []);
    await page.close();
  },
);
