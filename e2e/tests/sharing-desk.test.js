// Two running programs on loopback: one shares Office and offers a code, the other pairs with it,
// signs in as clerk and works in the shared database; the host lists the desk, revokes it, and the
// desk is refused from then on.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startBrowser } from '../lib/browser.js';
import { createDatabaseOk, invokeBridge, invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
let folder = '';
/** @type {any} */ let office;
/** @type {any} */ let desk;
/** @type {any} */ let browser;

const engine = (bridge, command, args) => invokeOk(bridge, 'execute', { command: { command, args } });

before(async () => {
  if (missing) return;
  folder = await mkdtemp(join(tmpdir(), 'velk-desk-'));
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

test('a second program pairs with the code, signs in as clerk, works in Office and is refused once revoked', { skip: missing ?? false }, async () => {
  await createDatabaseOk(office, { path: join(folder, 'Office.vlk'), displayName: 'Office' });
  await engine(office, 'create_user', { login: 'clerk', display_name: 'Carl Clerk', password: 'correct horse', role: 'Administrator' });
  const shared = await invokeOk(office, 'start_sharing', {});
  assert.equal(shared.on, true);
  const port = Number((shared.address ?? '').split(':').pop());
  assert.ok(port > 0, `the sharing address names a port: ${shared.address}`);
  const offered = await invokeOk(office, 'begin_pairing', {});
  const host = {
    instance: '',
    database: '',
    server: '',
    address: null,
    addresses: [`127.0.0.1:${port}`],
    fingerprint: shared.fingerprint,
    protocol: 1,
  };

  await createDatabaseOk(desk, { path: join(folder, 'Own.vlk'), displayName: 'Own' });
  // A wrong code is the host's refusal, and nothing is remembered.
  const wrong = await invokeBridge(desk, 'pair_with_host', { host, code: 'ZZZZ-ZZZZ' });
  assert.equal(wrong.status, 400);
  assert.equal(wrong.value.error, 'invalid');
  assert.equal(wrong.value.data.message, 'that code is not right — 2 attempt(s) left');
  assert.deepEqual(await invokeOk(desk, 'known_hosts', {}), []);
  const paired = await invokeOk(desk, 'pair_with_host', { host, code: offered.pairing.code.toLowerCase() });
  assert.equal(paired.database, 'Office');
  assert.equal(paired.fingerprint, shared.fingerprint);
  const known = await invokeOk(desk, 'known_hosts', {});
  assert.equal(known.length, 1);
  assert.equal(JSON.stringify(known).includes('device_token'), false);

  const connected = await invokeOk(desk, 'connect_to_host', { host, login: 'clerk', password: 'correct horse' });
  assert.equal(connected.signed_in_as, 'Carl Clerk');
  assert.equal(connected.database, 'Office');
  assert.deepEqual(await invokeOk(desk, 'connection_status', {}), connected);
  assert.equal((await invokeOk(desk, 'open_report', {})).display_name, 'Office');

  // The desk makes a table and adds two records; they are the host's.
  const made = await engine(desk, 'create_table', { display_name: 'Customers', fields: [{ display_name: 'Name', field_type: { kind: 'text' } }] });
  const table = made.data.ident;
  const field = made.data.fields[0].ident;
  const put = (value) => ({ edit: 'insert', values: { [field]: { type: 'text', value } } });
  await engine(desk, 'commit_edit', { table, edits: [put('Ann'), put('Bo')] });
  const rows = await engine(office, 'query_rows', { table, sort: [], offset: 0, limit: 50, find: null });
  const column = rows.data.columns.indexOf(field);
  assert.deepEqual(rows.data.rows.map((row) => row.values[column].value).sort(), ['Ann', 'Bo']);
  const desks = await invokeOk(office, 'connected_desks', {});
  assert.equal(desks.length, 1);
  assert.equal(desks[0].person, 'Carl Clerk');

  // The host revokes the desk's computer: its next request is refused.
  const devices = await invokeOk(office, 'execute', { command: { command: 'list_devices' } });
  const device = devices.data.find((d) => !d.revoked);
  await engine(office, 'revoke_device', { device_id: device.id });
  const refused = await invokeBridge(desk, 'execute', { command: { command: 'list_tables' } });
  assert.notEqual(refused.status, 200);
  assert.equal(refused.value.data?.said?.key, 'denied.deviceRevoked', JSON.stringify(refused.value));

  // Leaving goes back to the desk's own database.
  assert.equal(await invokeOk(desk, 'disconnect_from_host', {}), null);
  assert.equal((await invokeOk(desk, 'open_report', {})).display_name, 'Own');
});

test('the desk connects again from its Sharing screen, signs in as clerk and works in Office', { skip: missing ?? false }, async () => {
  const shared = await invokeOk(office, 'sharing_status', {});
  const port = Number((shared.address ?? '').split(':').pop());
  const host = { instance: '', database: '', server: '', address: null, addresses: [`127.0.0.1:${port}`], fingerprint: shared.fingerprint, protocol: 1 };
  // The first test's computer was revoked: pairing again replaces it.
  const offered = await invokeOk(office, 'begin_pairing', {});
  await invokeOk(desk, 'pair_with_host', { host, code: offered.pairing.code });

  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1000, height: 760 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(desk.url);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.waitFor();
  await side.getByRole('button', { name: 'Sharing', exact: true }).click();
  const known = page.locator('[data-sharing-known]');
  await known.getByText('Office').waitFor();
  await known.getByRole('button', { name: 'Connect…' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByText('This computer is already paired with').waitFor();
  const open = dialog.getByRole('button', { name: 'Open the database' });
  assert.equal(await open.isDisabled(), true, 'a blank name cannot sign in');
  await dialog.locator('[data-join-login]').fill('clerk');
  await dialog.locator('[data-join-password]').fill('wrong horse');
  await open.click();
  await dialog.getByRole('alert').getByText('That name and password do not match an active account.').waitFor();
  assert.equal(await dialog.locator('[data-join-password]').inputValue(), '', 'the password is not kept once sent');
  await dialog.locator('[data-join-password]').fill('correct horse');
  await open.click();
  await dialog.locator('[data-join-connected]').waitFor();
  assert.match((await dialog.locator('[data-join-connected]').textContent()) ?? '', /Connected to “Office” as Carl Clerk/);
  await page.screenshot({ path: join(shots, 'sharing-connected.png') });
  await dialog.getByRole('button', { name: 'Close' }).click();
  // Every screen shows the host's database now: its table is in the side panel.
  await side.getByText('Customers').waitFor();
  const status = await invokeOk(desk, 'connection_status', {});
  assert.equal(status.signed_in_as, 'Carl Clerk');
  assert.deepEqual(errors, []);
  await page.close();
});
