// The sharing screen through the real loopback bridge: Ctrl+Shift+S opens it, sharing starts and
// shows the fingerprint that the host folder's certificate has, a code is offered, sharing stops.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdir, mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { createDatabaseOk, invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
let folder = '';
/** @type {any} */ let bridge;
/** @type {any} */ let browser;

before(async () => {
  if (missing) return;
  await mkdir(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-sharing-'));
  const path = join(folder, 'Office.vlk');
  const first = await startLoopbackBridge();
  try {
    await createDatabaseOk(first, { path, displayName: 'Office' });
  } finally {
    await first.stop();
  }
  bridge = await startLoopbackBridge({ env: { VELK_DATABASE: path } });
  browser = await startBrowser();
});

after(() =>
  closeAll(
    browser,
    () => bridge?.stop(),
    () => folder && rm(folder, { recursive: true, force: true }),
  ),
);

/** The fingerprint of the certificate in the host folder, as the program writes it. */
async function certificateFingerprint(path) {
  const pem = await readFile(join(`${path}.host`, 'cert.pem'), 'utf8');
  const body = pem.split('-----BEGIN CERTIFICATE-----')[1].split('-----END CERTIFICATE-----')[0].replace(/\s/g, '');
  return createHash('sha256').update(Buffer.from(body, 'base64')).digest('hex');
}

test('the sharing screen shares the database, shows its fingerprint and offers a code', { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 900, height: 700 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(bridge.url);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.waitFor();
  await side.getByRole('button', { name: 'Sharing', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Sharing' }).waitFor();

  await page.getByRole('button', { name: 'Start sharing', exact: true }).click();
  const shown = page.locator('[data-sharing-fingerprint]');
  await shown.waitFor();
  const path = join(folder, 'Office.vlk');
  const fingerprint = await certificateFingerprint(path);
  assert.equal((await shown.textContent())?.replace(/ /g, ''), fingerprint);
  const status = await invokeOk(bridge, 'sharing_status', {});
  assert.equal(status.fingerprint, fingerprint);
  assert.equal((await stat(`${path}.host`)).mode & 0o777, 0o700);
  assert.equal((await stat(join(`${path}.host`, 'key.pem'))).mode & 0o777, 0o600);
  await page.getByRole('button', { name: 'Add a computer…' }).click();
  const code = page.locator('[data-sharing-code]');
  await code.waitFor();
  assert.match((await code.textContent()) ?? '', /[2-9A-Z]{4}-[2-9A-Z]{4}/);
  assert.deepEqual(await invokeOk(bridge, 'connected_desks', {}), []);
  await page.screenshot({ path: join(shots, 'sharing-screen.png') });
  await page.getByRole('button', { name: 'Stop sharing' }).click();
  await page.getByRole('button', { name: 'Start sharing', exact: true }).waitFor();
  assert.equal((await invokeOk(bridge, 'sharing_status', {})).on, false);
  assert.deepEqual(errors, []);
});
