// Two running programs on loopback: one shares Office and offers a code, the other pairs with it,
// signs in as clerk and works in the shared database; the host lists the desk, revokes it, and the
// desk is refused from then on.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { engineCall, makeTable } from '../lib/customers.js';
import { deskPage, hostAndDesk } from '../lib/host-and-desk.js';
import { createDatabaseOk, invokeBridge, invokeOk } from '../lib/loopback.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const two = hostAndDesk('velk-desk-', missing);

test('a second program pairs with the code, signs in as clerk, works in Office and is refused once revoked', { skip: missing ?? false }, async () => {
  await createDatabaseOk(two.office, { path: join(two.folder, 'Office.vlk'), displayName: 'Office' });
  await engineCall(two.office, 'create_user', { login: 'clerk', display_name: 'Carl Clerk', password: 'correct horse', role: 'Administrator' });
  const shared = await invokeOk(two.office, 'start_sharing', {});
  assert.equal(shared.on, true);
  const port = Number((shared.address ?? '').split(':').pop());
  assert.ok(port > 0, `the sharing address names a port: ${shared.address}`);
  const offered = await invokeOk(two.office, 'begin_pairing', {});
  const host = {
    instance: '',
    database: '',
    server: '',
    address: null,
    addresses: [`127.0.0.1:${port}`],
    fingerprint: shared.fingerprint,
    protocol: 1,
  };

  await createDatabaseOk(two.desk, { path: join(two.folder, 'Own.vlk'), displayName: 'Own' });
  // A wrong code is the host's refusal, and nothing is remembered.
  const wrong = await invokeBridge(two.desk, 'pair_with_host', { host, code: 'ZZZZ-ZZZZ' });
  assert.equal(wrong.status, 400);
  assert.equal(wrong.value.error, 'invalid');
  assert.equal(wrong.value.data.message, 'that code is not right — 2 attempt(s) left');
  assert.deepEqual(await invokeOk(two.desk, 'known_hosts', {}), []);
  const paired = await invokeOk(two.desk, 'pair_with_host', { host, code: offered.pairing.code.toLowerCase() });
  assert.equal(paired.database, 'Office');
  assert.equal(paired.fingerprint, shared.fingerprint);
  const known = await invokeOk(two.desk, 'known_hosts', {});
  assert.equal(known.length, 1);
  assert.equal(JSON.stringify(known).includes('device_token'), false);

  const connected = await invokeOk(two.desk, 'connect_to_host', { host, login: 'clerk', password: 'correct horse' });
  assert.equal(connected.signed_in_as, 'Carl Clerk');
  assert.equal(connected.database, 'Office');
  assert.deepEqual(await invokeOk(two.desk, 'connection_status', {}), connected);
  assert.equal((await invokeOk(two.desk, 'open_report', {})).display_name, 'Office');

  // The desk makes a table and adds two records; they are the host's.
  const made = await makeTable(two.desk, 'Customers', ['Name'], ['Ann', 'Bo']);
  const table = made.ident;
  const field = made.idents[0];
  const rows = await engineCall(two.office, 'query_rows', { table, sort: [], offset: 0, limit: 50, find: null });
  const column = rows.data.columns.indexOf(field);
  assert.deepEqual(rows.data.rows.map((row) => row.values[column].value).sort(), ['Ann', 'Bo']);
  const desks = await invokeOk(two.office, 'connected_desks', {});
  assert.equal(desks.length, 1);
  assert.equal(desks[0].person, 'Carl Clerk');

  // The host revokes the desk's computer: its next request is refused.
  const devices = await engineCall(two.office, 'list_devices');
  const device = devices.data.find((d) => !d.revoked);
  await engineCall(two.office, 'revoke_device', { device_id: device.id });
  const refused = await invokeBridge(two.desk, 'execute', { command: { command: 'list_tables' } });
  assert.notEqual(refused.status, 200);
  assert.equal(refused.value.data?.said?.key, 'denied.deviceRevoked', JSON.stringify(refused.value));

  // Leaving goes back to the desk's own database.
  assert.equal(await invokeOk(two.desk, 'disconnect_from_host', {}), null);
  assert.equal((await invokeOk(two.desk, 'open_report', {})).display_name, 'Own');
});

test('the desk connects again from its Sharing screen, signs in as clerk and works in Office', { skip: missing ?? false }, async () => {
  const shared = await invokeOk(two.office, 'sharing_status', {});
  const port = Number((shared.address ?? '').split(':').pop());
  const host = { instance: '', database: '', server: '', address: null, addresses: [`127.0.0.1:${port}`], fingerprint: shared.fingerprint, protocol: 1 };
  // The first test's computer was revoked: pairing again replaces it.
  const offered = await invokeOk(two.office, 'begin_pairing', {});
  await invokeOk(two.desk, 'pair_with_host', { host, code: offered.pairing.code });

  const { page, errors, side } = await deskPage(two);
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
  // A refused sign-in keeps what was typed, to be mended rather than typed again.
  assert.equal(await dialog.locator('[data-join-login]').inputValue(), 'clerk');
  assert.equal(await dialog.locator('[data-join-password]').inputValue(), 'wrong horse');
  await dialog.locator('[data-test="help-pairing"]').waitFor();
  await dialog.locator('[data-join-password]').fill('correct horse');
  await open.click();
  await dialog.locator('[data-join-connected]').waitFor();
  assert.match((await dialog.locator('[data-join-connected]').textContent()) ?? '', /Connected to “Office” as Carl Clerk/);
  await page.screenshot({ path: join(two.shots, 'sharing-connected.png') });
  await dialog.getByRole('button', { name: 'Close' }).click();
  // Every screen shows the host's database now: its table is in the side panel.
  await side.getByText('Customers').waitFor();
  const status = await invokeOk(two.desk, 'connection_status', {});
  assert.equal(status.signed_in_as, 'Carl Clerk');
  assert.deepEqual(errors, []);
  await page.close();
});
