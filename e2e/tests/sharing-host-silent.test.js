// A desk saves while its host does not answer (its process stopped, as a cut network leaves it): within seconds the
// desk says the host is not answering and keeps the change; once the host answers again the save goes through,
// and the desk says when it was stored. Its side panel says the host is not answering while the news waits.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { engineCall, makeTable } from '../lib/customers.js';
import { deskPage, hostAndDesk } from '../lib/host-and-desk.js';
import { createDatabaseOk, invokeOk } from '../lib/loopback.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const two = hostAndDesk('velk-silent-', missing);

test(
  'a save at a host that does not answer says so within seconds, keeps the change, and says when it was stored',
  { skip: missing ?? false, timeout: 120_000 },
  async () => {
    await createDatabaseOk(two.office, {
      path: join(two.folder, 'Office.vlk'),
      displayName: 'Office',
    });
    await engineCall(two.office, 'create_user', {
      login: 'clerk',
      display_name: 'Carl Clerk',
      password: 'correct horse',
      role: 'Administrator',
    });
    const made = await makeTable(two.office, 'Customers', ['Name']);
    const shared = await invokeOk(two.office, 'start_sharing', {});
    const port = Number((shared.address ?? '').split(':').pop());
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
    await invokeOk(two.desk, 'pair_with_host', {
      host,
      code: offered.pairing.code,
    });
    await invokeOk(two.desk, 'connect_to_host', {
      host,
      login: 'clerk',
      password: 'correct horse',
    });

    const { page, errors, side } = await deskPage(two);
    await side.getByRole('button', { name: 'Customers', exact: true }).click();
    await page.getByRole('button', { name: 'New record' }).first().click();
    await page.keyboard.type('Ada Lind');
    await page.keyboard.press('Enter');

    // The host stops answering, as behind a cut network: nothing closes the connection.
    process.kill(two.office.pid, 'SIGSTOP');
    let resumed = false;
    try {
      const asked = Date.now();
      await page.keyboard.press('Control+s');
      const silent = page.locator('[data-host-silent]');
      await silent.waitFor({ timeout: 10_000 });
      console.log(`the desk said the host was not answering ${Date.now() - asked} ms after Save`);
      assert.match((await silent.textContent()) ?? '', /^The host is not answering\. Your changes are kept here/);
      // The side panel says it too, from the news it asks for every few seconds, whatever the person is doing.
      const unanswered = page.locator('[data-test="host-unanswered"]');
      await unanswered.waitFor({ timeout: 15_000 });
      await page.screenshot({
        path: join(two.shots, 'sharing-host-silent.png'),
      });
      // The new record is still there, as typed, and still unsaved (its cells rest while the save is under way).
      await page.getByText('Ada Lind', { exact: true }).waitFor();
      await page.getByText('1 unsaved change').waitFor();
      process.kill(two.office.pid, 'SIGCONT');
      resumed = true;
      const late = page.locator('[data-stored-late]');
      await late.waitFor({ timeout: 30_000 });
      assert.match((await late.textContent()) ?? '', /^The host answered: your changes were stored at /);
      assert.equal(await silent.count(), 0);
      await unanswered.waitFor({ state: 'detached', timeout: 15_000 });
    } finally {
      if (!resumed) process.kill(two.office.pid, 'SIGCONT');
    }
    const read = await engineCall(two.office, 'query_rows', {
      table: made.ident,
      sort: [],
      offset: 0,
      limit: 5,
      find: null,
    });
    assert.deepEqual(
      read.data.rows.map((row) => row.values[0].value),
      ['Ada Lind'],
    );
    assert.deepEqual(errors, []);
    await page.close();
  },
);
