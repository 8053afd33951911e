// The loopback bridge against connections that never finish a request: it keeps answering the page.
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { after, before, test } from 'node:test';
import { invokeBridge, startLoopbackBridge } from '../lib/loopback.js';

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>>} */ let bridge;

before(async () => {
  bridge = await startLoopbackBridge();
});

after(async () => {
  if (bridge) assert.equal(await bridge.stop(), 0, 'velkora --serve ends cleanly on SIGTERM');
});

/**
 * Opens a connection and sends `text`; resolves once it is connected.
 * @param {string} text
 * @returns {Promise<import('node:net').Socket>}
 */
function opened(text) {
  return new Promise((resolve, reject) => {
    const socket = connect({ host: '127.0.0.1', port: bridge.port }, () => {
      socket.write(text);
      resolve(socket);
    });
    socket.on('error', () => {}); // a connection the bridge closes ends quietly here
    socket.once('error', reject);
  });
}

/**
 * What the bridge sends back before it closes the connection, within `limitMs`.
 * @param {import('node:net').Socket} socket
 * @param {number} limitMs
 * @returns {Promise<string>}
 */
function answerOf(socket, limitMs) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`the bridge kept the connection open past ${limitMs} ms`)), limitMs);
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => (text += chunk));
    socket.on('close', () => {
      clearTimeout(timer);
      resolve(text);
    });
  });
}

const ping = () => invokeBridge(bridge, 'execute', { command: { command: 'ping', args: { token: 'here' } } });
const halfHead = () => `POST /invoke/execute HTTP/1.1\r\nHost: 127.0.0.1:${bridge.port}\r\nContent-Type: applic`;

test('the bridge answers ping while 5,000 half-sent requests are open', async () => {
  /** @type {import('node:net').Socket[]} */ const held = [];
  let closed = 0;
  try {
    for (let i = 0; i < 5000; i += 100) {
      const batch = await Promise.all(Array.from({ length: 100 }, () => opened(halfHead())));
      for (const s of batch) s.once('close', () => (closed += 1));
      held.push(...batch);
    }
    assert.deepEqual(await ping(), { status: 200, value: { response: 'pong', data: { token: 'here' } } });
    // The bridge holds a bounded number of them (256) and has closed the rest, oldest first.
    for (let waited = 0; closed < 4700 && waited < 20_000; waited += 100) await new Promise((r) => setTimeout(r, 100));
    assert.ok(closed >= 4700, `the bridge closed only ${closed} of the 5,000`);
    assert.ok(
      held.slice(-100).every((s) => !s.destroyed),
      'the newest ones are still waiting',
    );
  } finally {
    for (const s of held) s.destroy();
  }
  assert.equal((await ping()).status, 200);
});

test('a head that is not finished is closed after a while, and one over the size limit is refused', async () => {
  const slow = await opened(halfHead());
  // The bridge allows a head 10 s; the limit here is generous for a loaded machine.
  assert.equal(await answerOf(slow, 40_000), '');

  const long = await opened(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${bridge.port}\r\nX-Long: ${'a'.repeat(40 * 1024)}\r\n\r\n`);
  assert.match(await answerOf(long, 20_000), /^HTTP\/1\.1 431 /);
});

test('a body announced without the token is refused before it is sent', async () => {
  const head = `POST /invoke/execute HTTP/1.1\r\nHost: 127.0.0.1:${bridge.port}\r\nContent-Length: 1000000\r\n\r\n`;
  const socket = await opened(head);
  assert.match(await answerOf(socket, 20_000), /^HTTP\/1\.1 401 /);
});
