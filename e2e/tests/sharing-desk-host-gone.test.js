// Two running programs on loopback: a desk works in the host's Office; the host stops sharing and the
// desk says so without waiting for a save; connecting again is refused in words; the desk disconnects
// and shows only its own database again.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { engineCall, makeTable } from '../lib/customers.js';
import { deskPage, hostAndDesk } from '../lib/host-and-desk.js';
import { createDatabaseOk, invokeOk } from '../lib/loopback.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const two = hostAndDesk('velk-gone-', missing);
const table = (bridge, name) => makeTable(bridge, name, ['Name']);

test('the desk learns at once that the host stopped sharing, and after Disconnect shows only its own database', { skip: missing ?? false }, async () => {
  await createDatabaseOk(two.office, { path: join(two.folder, 'Office.vlk'), displayName: 'Office' });
  await engineCall(two.office, 'create_user', { login: 'clerk', display_name: 'Carl Clerk', password: 'correct horse', role: 'Administrator' });
  await table(two.office, 'Customers');
  const shared = await invokeOk(two.office, 'start_sharing', {});
  const port = Number((shared.address ?? '').split(':').pop());
  const offered = await invokeOk(two.office, 'begin_pairing', {});
  const host = { instance: '', database: '', server: '', address: null, addresses: [`127.0.0.1:${port}`], fingerprint: shared.fingerprint, protocol: 1 };

  await createDatabaseOk(two.desk, { path: join(two.folder, 'Own.vlk'), displayName: 'Own' });
  await table(two.desk, 'Notes');
  await invokeOk(two.desk, 'pair_with_host', { host, code: offered.pairing.code });
  await invokeOk(two.desk, 'connect_to_host', { host, login: 'clerk', password: 'correct horse' });

  const { page, errors, side } = await deskPage(two);
  await side.getByText('Customers').waitFor();

  const stopped = Date.now();
  await invokeOk(two.office, 'stop_sharing', {});
  const lost = side.locator('[data-test="connection-lost"]');
  await lost.waitFor();
  // Shown for the report, not judged: the check waits for the words, however long they take.
  console.log(`the desk showed the host gone ${Date.now() - stopped} ms after it stopped sharing`);
  assert.match((await lost.textContent()) ?? '', /^The connection to .* was lost — the host may have stopped sharing/);
  await side.locator('[data-test="connect-again"]').waitFor();
  await page.screenshot({ path: join(two.shots, 'desk-host-gone.png') });

  // Connecting again while the host is gone is refused in the program's words: what happened and
  // what to check, naming the host, with none of the network layer's own text.
  await side.locator('[data-test="connect-again"]').click();
  const dialog = page.locator('[data-test="join-host"]');
  await dialog.locator('[data-join-login]').fill('clerk');
  await dialog.locator('[data-join-password]').fill('correct horse');
  await dialog.getByRole('button', { name: 'Open the database' }).click();
  const refusal = dialog.getByRole('alert');
  await refusal.waitFor();
  const words = (await refusal.textContent()) ?? '';
  assert.match(
    words,
    /^This computer could not reach .+\. Check that it is switched on, on the same network as this one and still sharing the database, then try again\.$/,
  );
  assert.doesNotMatch(words, /io:|protocol:|Connection refused|internal/);
  await page.screenshot({ path: join(two.shots, 'desk-host-unreachable.png') });
  await dialog.getByRole('button', { name: 'Close' }).click();

  await side.getByRole('button', { name: 'Disconnect' }).click();
  await side.getByText('Notes').waitFor();
  assert.equal(await side.getByText('Customers').count(), 0, 'nothing of the host is shown after Disconnect');
  assert.equal(await lost.count(), 0);
  assert.equal(await invokeOk(two.desk, 'connection_status', {}), null);
  assert.equal((await invokeOk(two.desk, 'open_report', {})).display_name, 'Own');
  await page.screenshot({ path: join(two.shots, 'desk-after-disconnect.png') });
  assert.deepEqual(errors, []);
  await page.close();
});
