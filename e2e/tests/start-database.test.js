// What a start is given: the database named by VELK_DATABASE is the one requests reach, and links
// on the command line wait for the page to collect them.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { createDatabase, invokeBridge, startLoopbackBridge } from '../lib/loopback.js';

let folder = '';

before(async () => {
  folder = await mkdtemp(join(tmpdir(), 'velk-named-'));
});

after(async () => {
  await rm(folder, { recursive: true, force: true });
});

test('a start reaches the database VELK_DATABASE names and keeps its links for the page', async () => {
  const path = join(folder, 'Named Shop.vlk');
  const first = await startLoopbackBridge();
  try {
    const made = await createDatabase(first, { path, displayName: 'Named Shop' });
    assert.equal(made.status, 200, JSON.stringify(made.value));
  } finally {
    assert.equal(await first.stop(), 0);
  }

  const link = 'velk://open?table=Orders';
  const second = await startLoopbackBridge({ env: { VELK_DATABASE: path }, args: [link] });
  try {
    const info = await invokeBridge(second, 'execute', { command: { command: 'describe_database' } });
    assert.equal(info.status, 200, JSON.stringify(info.value));
    assert.equal(info.value.response, 'database');
    assert.equal(info.value.data.display_name, 'Named Shop');
    const arrivals = await invokeBridge(second, 'take_arrivals', {});
    assert.deepEqual(arrivals.value.links, [link]);
    assert.deepEqual((await invokeBridge(second, 'take_arrivals', {})).value.links, [], 'a link is handed over once');
  } finally {
    assert.equal(await second.stop(), 0);
  }
});
