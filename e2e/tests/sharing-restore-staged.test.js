// A host and two desks: on an ordinary day a desk's save is stored as before; once the host's person stages
// a restore both desks say so at once, and a desk's save is refused in words and stores nothing; cancelling
// it lets the desks save again; staged again and carried out at the host's restart, the desk that connects
// again is told the database was restored and to what moment.
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { invokeOk } from '../lib/loopback.js';
import { backupHolding, engineCall } from '../lib/customers.js';
import { servesPage } from '../lib/server.js';
import { hostAndTwoDesks, hostOnLoopback, peopleOffice, signedInPage } from '../lib/two-desks.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
const start = 'Called on Monday';

const three = hostAndTwoDesks('velk-restore-staged-', missing);
const engine = engineCall;

/** Opens the Notes cell of the one record, types at the end of its text and saves. */
async function typeAndSave(page, shown, words) {
  await page.locator('[data-grid-sheet]').getByText(shown, { exact: true }).click();
  await page.keyboard.press('End');
  await page.keyboard.type(words);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+s');
}

async function showCalls(page, notes) {
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Calls', exact: true }).click();
  await page.getByRole('button', { name: `Notes: ${notes}` }).waitFor();
}

test('a restore staged at the host refuses a desk’s save in words, and an ordinary day saves as before', { skip: missing ?? false }, async () => {
  const path = join(three.folder, 'Office.vlk');
  await peopleOffice(three);
  const made = await engine(three.office, 'create_table', { display_name: 'Calls', fields: [{ display_name: 'Notes', field_type: { kind: 'text' } }] });
  const table = made.data.ident;
  const notes = made.data.fields[0].ident;
  await engine(three.office, 'commit_edit', { table, edits: [{ edit: 'insert', values: { [notes]: { type: 'text', value: start } } }] });
  const stored = async () => {
    const read = await engine(three.office, 'query_rows', { table, sort: [], offset: 0, limit: 50, find: null });
    return read.data.rows.map((row) => row.values[read.data.columns.indexOf(notes)].value);
  };

  // Both desks pair before the host's file is opened again, which backs it up at once with them in it.
  let host = hostOnLoopback(await invokeOk(three.office, 'start_sharing', {}));
  const clara = await signedInPage(three.office, three.desks[0], host, 'clara');
  const ben = await signedInPage(three.office, three.desks[1], host, 'ben');
  await invokeOk(three.office, 'open_database', { path, createAs: null });
  // The backup with the one call in it (the one the creation took holds none).
  const point = await backupHolding(three.office, 1);
  host = hostOnLoopback(await invokeOk(three.office, 'start_sharing', {}));
  /** @type {[{ bridge: any }, string][]} */
  const people = [
    [three.desks[0], 'clara'],
    [three.desks[1], 'ben'],
  ];
  for (const [desk, login] of people) await invokeOk(desk.bridge, 'connect_to_host', { host, login, password: 'correct horse' });
  await clara.goto(three.desks[0].bridge.url);
  await ben.goto(three.desks[1].bridge.url);
  await showCalls(clara, start);
  await showCalls(ben, start);

  // An ordinary day: nothing staged, Ben's save is stored without a word.
  const ordinary = `${start} — Ben, ordinary day`;
  await typeAndSave(ben, start, ' — Ben, ordinary day');
  await ben.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
  assert.deepEqual(await stored(), [ordinary]);
  assert.equal(await ben.locator('[data-test="restore-waiting"]').count(), 0);
  await clara.getByRole('button', { name: `Notes: ${ordinary}` }).waitFor();

  // Staged: both desks are told at once, before anybody saves.
  const staged = await invokeOk(three.office, 'stage_restore', { stamp: point.stamp });
  for (const page of [clara, ben]) {
    const told = page.locator('[data-test="restore-waiting"]');
    await told.waitFor();
    assert.match(
      (await told.textContent()) ?? '',
      /A restore is waiting at the computer that holds this database: the next time Velkora starts there, the database goes back to /,
    );
  }
  await clara.screenshot({ path: join(shots, 'sharing-restore-waiting.png') });

  // Clara's save is refused in words and nothing of it is stored.
  await typeAndSave(clara, ordinary, ' — Clara, after the staging');
  await clara
    .getByText(`A restore is waiting at the computer that holds the database: it puts the database back to ${staged.staged_at} the next time it opens there`, {
      exact: false,
    })
    .first()
    .waitFor();
  await clara.screenshot({ path: join(shots, 'sharing-restore-refused.png') });
  assert.deepEqual(await stored(), [ordinary]);

  // Cancelled: the notice goes, and Clara's kept change saves.
  await invokeOk(three.office, 'cancel_restore');
  await clara.locator('[data-test="restore-waiting"]').waitFor({ state: 'detached' });
  await ben.locator('[data-test="restore-waiting"]').waitFor({ state: 'detached' });
  await clara.keyboard.press('Control+s');
  await clara.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
  assert.deepEqual(await stored(), [`${ordinary} — Clara, after the staging`]);

  // Staged again and carried out when the host opens the file again: the desk that connects again is told.
  const again = await invokeOk(three.office, 'stage_restore', { stamp: point.stamp });
  await ben.locator('[data-test="restore-waiting"]').waitFor();
  const reopened = await invokeOk(three.office, 'open_database', { path, createAs: null });
  assert.ok(reopened.restore, 'the opening carried out the restore');
  assert.deepEqual(await stored(), [start]);
  host = hostOnLoopback(await invokeOk(three.office, 'start_sharing', {}));
  await invokeOk(three.desks[1].bridge, 'connect_to_host', { host, login: 'ben', password: 'correct horse' });
  await ben.goto(three.desks[1].bridge.url);
  const restored = ben.locator('[data-test="restored-at-host"]');
  await restored.waitFor();
  assert.match(
    (await restored.textContent()) ?? '',
    /This database was restored at the computer that holds it: it now holds what it held at .+\. Work saved after that moment is not in it\./,
  );
  assert.ok(again.staged_at, 'the backup said when it was taken');
  assert.equal(await ben.locator('[data-test="restore-waiting"]').count(), 0);
  await ben.screenshot({ path: join(shots, 'sharing-restored-at-host.png') });
  await ben.getByRole('button', { name: 'Understood' }).click();
  await restored.waitFor({ state: 'detached' });
  await clara.close();
  await ben.close();
});
