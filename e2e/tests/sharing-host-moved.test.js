// A host that starts sharing again answers at another port: the desk that remembers the old address
// looks for the host by discovery and connects there, rather than telling the person it was refused.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { engineCall } from '../lib/customers.js';
import { hostAndDesk } from '../lib/host-and-desk.js';
import { createDatabaseOk, invokeOk } from '../lib/loopback.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const two = hostAndDesk('velk-moved-', missing);

const hostAt = (shared) => ({
  instance: '',
  database: '',
  server: '',
  address: null,
  addresses: [shared.address.replace(/^[^:]*:/, '127.0.0.1:')],
  fingerprint: shared.fingerprint,
  protocol: 1,
});

test('a desk connects again to a host that came back at another port', { skip: missing ?? false }, async (t) => {
  await createDatabaseOk(two.office, { path: join(two.folder, 'Office.vlk'), displayName: 'Office' });
  await engineCall(two.office, 'create_user', { login: 'clerk', display_name: 'Carl Clerk', password: 'correct horse', role: 'Administrator' });
  const first = await invokeOk(two.office, 'start_sharing', {});
  const offered = await invokeOk(two.office, 'begin_pairing', {});
  await invokeOk(two.desk, 'pair_with_host', { host: hostAt(first), code: offered.pairing.code });
  await invokeOk(two.desk, 'connect_to_host', { host: hostAt(first), login: 'clerk', password: 'correct horse' });
  await invokeOk(two.desk, 'disconnect_from_host', {});

  // A port nobody answers at stands for the one the host gave up; the host then shares again.
  await invokeOk(two.office, 'stop_sharing', {});
  const again = await invokeOk(two.office, 'start_sharing', {});
  const gone = { ...hostAt(again), addresses: ['127.0.0.1:1'] };
  const nearby = await invokeOk(two.desk, 'nearby_hosts', {});
  if (!nearby.some((h) => h.fingerprint === again.fingerprint)) {
    t.skip('discovery hears nothing on this machine');
    return;
  }
  const connected = await invokeOk(two.desk, 'connect_to_host', { host: gone, login: 'clerk', password: 'correct horse' });
  assert.equal(connected.signed_in_as, 'Carl Clerk');
  assert.equal(connected.database, 'Office');
});
