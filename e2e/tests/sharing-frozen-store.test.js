// A host whose off-machine store takes every connection and never says a word: the database still
// opens, the host shares it, and a desk signs in and works while the store holds the backup's request.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { createDatabaseOk, invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { pointAtStore } from '../lib/bucket.js';
import { engineCall } from '../lib/customers.js';
import { servesPage } from '../lib/server.js';
import { hostOnLoopback } from '../lib/two-desks.js';

const missing = servesPage();

/** @type {any} */ let office;
/** @type {any} */ let desk;
let folder = '';
/** The sockets the store took and still holds open. */
const held = new Set();
const frozen = createServer((socket) => {
  held.add(socket);
  socket.on('close', () => held.delete(socket));
  socket.on('error', () => undefined);
});

const engine = engineCall;

before(async () => {
  if (missing) return;
  folder = await mkdtemp(join(tmpdir(), 'velk-frozen-'));
  await new Promise((resolve) => frozen.listen(0, '127.0.0.1', resolve));
  office = await startLoopbackBridge();
  desk = await startLoopbackBridge();
});

after(async () => {
  try {
    await desk?.stop();
    await office?.stop();
  } finally {
    for (const socket of held) socket.destroy();
    frozen.close();
    if (folder) await rm(folder, { recursive: true, force: true });
  }
});

test('a store that never answers holds up neither opening the database nor serving a desk', { skip: missing ?? false }, async () => {
  const shop = join(folder, 'Shop.vlk');
  await createDatabaseOk(office, { path: shop, displayName: 'Shop' });
  await engine(office, 'create_user', { login: 'clerk', display_name: 'Carl Clerk', password: 'correct horse', role: 'Administrator' });
  const { port } = /** @type {import('node:net').AddressInfo} */ (frozen.address());
  await pointAtStore(shop, port, { key: 'KEY', secret: 'SECRET' });

  const began = Date.now();
  const opened = await invokeOk(office, 'open_database', { path: shop, createAs: null });
  const openedIn = Date.now() - began;
  assert.equal(opened.off_machine_error, null);
  // The backup of the fresh opening reaches the store and waits there for an answer that never comes.
  while (held.size === 0) await new Promise((resolve) => setTimeout(resolve, 50));

  const asked = Date.now();
  const shared = await invokeOk(office, 'start_sharing', {});
  const status = await invokeOk(office, 'backup_status', {});
  assert.equal(status.remote_error, null);
  const offered = await invokeOk(office, 'begin_pairing', {});
  const host = hostOnLoopback(shared);
  await invokeOk(desk, 'pair_with_host', { host, code: offered.pairing.code });
  const connected = await invokeOk(desk, 'connect_to_host', { host, login: 'clerk', password: 'correct horse' });
  assert.equal(connected.database, 'Shop');
  const tables = await engine(desk, 'list_tables');
  assert.equal(tables.response, 'tables', JSON.stringify(tables));
  const answeredIn = Date.now() - asked;
  // Every answer came while the store still held the backup's request unanswered.
  assert.ok(held.size > 0, 'the store still holds a request');
  console.log(`opened in ${openedIn} ms; shared, paired, connected and listed in ${answeredIn} ms`);
});
