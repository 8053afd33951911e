// Two people at two desks of one host open the same cell of one record and type before either leaves it:
// the first to type holds the record, and the second's save never replaces her saved text without a word.
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { invokeOk } from '../lib/loopback.js';
import { engineCall } from '../lib/customers.js';
import { servesPage } from '../lib/server.js';
import { hostAndTwoDesks, peopleOffice, signedInPage } from '../lib/two-desks.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
const start = 'Called on Monday';

const three = hostAndTwoDesks('velk-two-desks-', missing);
const engine = engineCall;

/** Pairs a desk with the host and signs it in; its page then shows the host's database. */
async function signIn(desk, host, login) {
  const page = await signedInPage(three.office, desk, host, login);
  await page.goto(desk.bridge.url);
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Calls', exact: true }).click();
  await page.getByRole('button', { name: `Notes: ${start}` }).waitFor();
  return page;
}

/** Opens the Notes cell of the one record and types at the end of its text, staying in the cell. */
async function typeAtEnd(page, words) {
  // A record somebody else holds shows its cells without a button to open them.
  await page.locator('[data-grid-sheet]').getByText(start, { exact: true }).click();
  await page.keyboard.press('End');
  await page.keyboard.type(words);
}

test('the second of two people typing in one cell never overwrites the first one’s save without a word', { skip: missing ?? false }, async () => {
  await peopleOffice(three);
  const made = await engine(three.office, 'create_table', { display_name: 'Calls', fields: [{ display_name: 'Notes', field_type: { kind: 'text' } }] });
  const table = made.data.ident;
  const notes = made.data.fields[0].ident;
  await engine(three.office, 'commit_edit', { table, edits: [{ edit: 'insert', values: { [notes]: { type: 'text', value: start } } }] });
  const shared = await invokeOk(three.office, 'start_sharing', {});
  const port = Number((shared.address ?? '').split(':').pop());
  const host = { instance: '', database: '', server: '', address: null, addresses: [`127.0.0.1:${port}`], fingerprint: shared.fingerprint, protocol: 1 };
  const clara = await signIn(three.desks[0], host, 'clara');
  const ben = await signIn(three.desks[1], host, 'ben');

  await typeAtEnd(clara, ' — Clara called');
  await new Promise((resolve) => setTimeout(resolve, 1200));
  await typeAtEnd(ben, ' — Ben wrote');
  // Clara's first key took the record: Ben is told while she is still typing.
  await ben.getByText('Clara Clerk is editing record 1.').waitFor();
  await ben.screenshot({ path: join(shots, 'sharing-two-desks-held.png') });
  await clara.keyboard.press('Enter');
  await clara.keyboard.press('Control+s');
  await clara.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
  await ben.keyboard.press('Enter');
  await ben.keyboard.press('Control+s');

  // Ben's page shows Clara's saved text, or offers it to him beside his own as a conflict.
  const clarasText = `${start} — Clara called`;
  await ben
    .getByRole('button', { name: `Notes: ${clarasText}` })
    .or(ben.getByText('Clara Clerk saved this record while you were editing it.', { exact: false }))
    .first()
    .waitFor();
  await ben.screenshot({ path: join(shots, 'sharing-two-desks-after.png') });
  const read = await engine(three.office, 'query_rows', { table, sort: [], offset: 0, limit: 50, find: null });
  assert.deepEqual(
    read.data.rows.map((row) => row.values[read.data.columns.indexOf(notes)].value),
    [clarasText],
  );
  await clara.close();
  await ben.close();
});
