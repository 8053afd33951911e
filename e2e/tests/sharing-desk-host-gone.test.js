// Two running programs on loopback: a desk works in the host's Office; the host stops sharing and the
// desk says so without waiting for a save; the desk disconnects and shows only its own database again.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startBrowser } from '../lib/browser.js';
import { invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
let folder = '';
/** @type {any} */ let office;
/** @type {any} */ let desk;
/** @type {any} */ let browser;

const engine = (bridge, command, args) => invokeOk(bridge, 'execute', { command: { command, args } });
const table = (bridge, name) => engine(bridge, 'create_table', { display_name: name, fields: [{ display_name: 'Name', field_type: { kind: 'text' } }] });

before(async () => {
  if (missing) return;
  folder = await mkdtemp(join(tmpdir(), 'velk-gone-'));
  await mkdir(shots, { recursive: true });
  office = await startLoopbackBridge();
  desk = await startLoopbackBridge();
  browser = await startBrowser();
});

after(async () => {
  try {
    await browser?.close();
    await desk?.stop();
  } finally {
    await office?.stop();
    if (folder) await rm(folder, { recursive: true, force: true });
  }
});

test('the desk learns at once that the host stopped sharing, and after Disconnect shows only its own database', { skip: missing ?? false }, async () => {
  await invokeOk(office, 'create_database', { path: join(folder, 'Office.vlk'), displayName: 'Office' });
  await engine(office, 'create_user', { login: 'clerk', display_name: 'Carl Clerk', password: 'correct horse', role: 'Administrator' });
  await table(office, 'Customers');
  const shared = await invokeOk(office, 'start_sharing', {});
  const port = Number((shared.address ?? '').split(':').pop());
  const offered = await invokeOk(office, 'begin_pairing', {});
  const host = { instance: '', database: '', server: '', address: null, addresses: [`127.0.0.1:${port}`], fingerprint: shared.fingerprint, protocol: 1 };

  await invokeOk(desk, 'create_database', { path: join(folder, 'Own.vlk'), displayName: 'Own' });
  await table(desk, 'Notes');
  await invokeOk(desk, 'pair_with_host', { host, code: offered.pairing.code });
  await invokeOk(desk, 'connect_to_host', { host, login: 'clerk', password: 'correct horse' });

  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1000, height: 760 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(desk.url);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByText('Customers').waitFor();

  const stopped = Date.now();
  await invokeOk(office, 'stop_sharing', {});
  const lost = side.locator('[data-test="connection-lost"]');
  await lost.waitFor();
  // Shown for the report, not judged: the check waits for the words, however long they take.
  console.log(`the desk showed the host gone ${Date.now() - stopped} ms after it stopped sharing`);
  assert.match((await lost.textContent()) ?? '', /^The connection to .* was lost — the host may have stopped sharing/);
  await side.locator('[data-test="connect-again"]').waitFor();
  await page.screenshot({ path: join(shots, 'desk-host-gone.png') });

  await side.getByRole('button', { name: 'Disconnect' }).click();
  await side.getByText('Notes').waitFor();
  assert.equal(await side.getByText('Customers').count(), 0, 'nothing of the host is shown after Disconnect');
  assert.equal(await lost.count(), 0);
  assert.equal(await invokeOk(desk, 'connection_status', {}), null);
  assert.equal((await invokeOk(desk, 'open_report', {})).display_name, 'Own');
  await page.screenshot({ path: join(shots, 'desk-after-disconnect.png') });
  assert.deepEqual(errors, []);
  await page.close();
});
