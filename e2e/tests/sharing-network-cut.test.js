// A desk whose network is cut while a save is on its way, as a cable pulled: a relay between the desk and the
// host stops carrying anything, in both directions, without closing a connection; the links it carried then stay
// silent for good, as links across a lost network do. The page says the host is not answering and keeps the
// change; once the network is back the desk dials again beside the dead link, and the save is stored once, shown
// saved on the page. On an ordinary day (no cut) a save is stored as ever, over the one link.
import assert from 'node:assert/strict';
import { createServer, connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { invokeOk } from '../lib/loopback.js';
import { engineCall } from '../lib/customers.js';
import { servesPage } from '../lib/server.js';
import { hostAndTwoDesks, hostOnLoopback, officeDatabase, signedInPage } from '../lib/two-desks.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
const three = hostAndTwoDesks('velk-network-cut-', missing);
const engine = engineCall;
const text = (value) => ({ type: 'text', value });

/** A relay to `port` on loopback that can be cut: while cut nothing passes, and a link it carried then never passes again. */
async function relayTo(port) {
  const links = new Set();
  let cut = false;
  let connections = 0;
  const server = createServer((down) => {
    connections++;
    const up = connect(port, '127.0.0.1');
    const link = { dead: cut, down, up };
    links.add(link);
    const carry = (from, to) =>
      from.on('data', (chunk) => {
        if (cut) link.dead = true;
        if (!link.dead) to.write(chunk);
      });
    carry(down, up);
    carry(up, down);
    const end = () => {
      links.delete(link);
      down.destroy();
      up.destroy();
    };
    down.on('error', end).on('close', end);
    up.on('error', end).on('close', end);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    port: server.address().port,
    connections: () => connections,
    cut() {
      cut = true;
      for (const link of links) link.dead = true;
    },
    mend() {
      cut = false;
    },
    close: () => {
      for (const link of links) {
        link.down.destroy();
        link.up.destroy();
      }
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

let relay = null;
after(() => relay?.close());

test('a save sent into a network cut is stored once the network is back, shown saved at the desk', { skip: missing ?? false, timeout: 300_000 }, async () => {
  await officeDatabase(three, [['clara', 'Clara Clerk']]);
  const made = await engine(three.office, 'create_table', {
    display_name: 'Customers',
    fields: [
      { display_name: 'Name', field_type: { kind: 'text' } },
      { display_name: 'Notes', field_type: { kind: 'text' } },
    ],
  });
  const table = made.data.ident;
  const [nameField, notesField] = made.data.fields.map((f) => f.ident);
  await engine(three.office, 'commit_edit', {
    table,
    edits: [{ edit: 'insert', values: { [nameField]: text('Ada Lund'), [notesField]: text('Called') } }],
  });
  const stored = async () => {
    const read = await engine(three.office, 'query_rows', { table, sort: [], offset: 0, limit: 5, find: null });
    return read.data.rows.map((r) => r.values[read.data.columns.indexOf(notesField)].value);
  };
  const history = async () => {
    const read = await engine(three.office, 'query_rows', { table, sort: [], offset: 0, limit: 5, find: null });
    return Number(read.data.rows[0].version);
  };

  const shared = await invokeOk(three.office, 'start_sharing', {});
  const host = hostOnLoopback(shared);
  relay = await relayTo(Number(host.addresses[0].split(':').pop()));
  const page = await signedInPage(three.office, three.desks[0], { ...host, addresses: [`127.0.0.1:${relay.port}`] }, 'clara');
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(three.desks[0].bridge.url);
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Customers', exact: true }).click();
  await page.getByRole('button', { name: 'Notes: Called', exact: true }).waitFor();
  const bar = page.getByRole('button', { name: /^(Save changes|Saving…)$/ });
  const typeNotes = async (from, to) => {
    await page.getByRole('button', { name: `Notes: ${from}`, exact: true }).click();
    await page.keyboard.press('Control+a');
    await page.keyboard.type(to);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Control+s');
  };

  // An ordinary day: stored over the link the desk signed in on, with no other dialled.
  const dialled = relay.connections();
  await typeNotes('Called', 'Called back');
  await bar.waitFor({ state: 'detached', timeout: 30_000 });
  assert.deepEqual(await stored(), ['Called back']);
  // The day goes on once the desk shows what it saved: a cut before the page read again after the save would
  // leave the old text on the face, with nothing to read it again until the network is back.
  await page.getByRole('button', { name: 'Notes: Called back', exact: true }).waitFor({ timeout: 30_000 });
  assert.equal(relay.connections(), dialled, 'no new link on an ordinary day');
  const version = await history();

  // The cut, with a save on its way: the page says the host is not answering, and keeps the change.
  relay.cut();
  await typeNotes('Called back', 'Called back twice');
  await page.getByText('The host is not answering.', { exact: false }).first().waitFor({ timeout: 30_000 });
  await page.screenshot({ path: join(shots, 'network-cut-host-silent.png') });
  assert.deepEqual(await stored(), ['Called back'], 'nothing reaches the host during the cut');
  await page.waitForTimeout(20_000);
  const back = Date.now();
  relay.mend();
  await bar.waitFor({ state: 'detached', timeout: 90_000 });
  const took = Date.now() - back;
  console.log(`the save was stored ${took} ms after the network came back`);
  assert.deepEqual(await stored(), ['Called back twice'], 'stored once the network is back');
  assert.equal(await history(), version + 1, 'stored once, not twice');
  await page.getByRole('button', { name: 'Notes: Called back twice', exact: true }).waitFor();
  assert.equal(await page.getByText('The host is not answering.', { exact: false }).count(), 0, 'the notice is gone');
  await page.screenshot({ path: join(shots, 'network-cut-stored.png') });
  assert.deepEqual(errors, []);
  await page.close();
});
