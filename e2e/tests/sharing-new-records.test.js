// Two people at two desks of one host add records to one table at the same time, each typing into a new row
// while the other's new records arrive above it: every record is stored as it was typed, at a person's pace and
// at 120 ms a key, and no letter goes into the other person's record.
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
// Few enough records that the sheet starts shorter than its view, with a slot per row, and grows past the view
// as both people add theirs, so that the new row is typed in both while the slots grow and at the sheet's foot.
const earlier = 3;

const three = hostAndTwoDesks('velk-new-records-', missing);
const engine = engineCall;
/** @type {{ table: string, name: string, city: string }} */ let visits;

/** Pairs a desk with the host and signs it in; its page then shows the table of visits. */
async function signIn(desk, host, login) {
  const page = await signedInPage(three.office, desk, host, login);
  await page.goto(desk.bridge.url);
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Visits', exact: true }).click();
  await page.getByRole('button', { name: 'Name: Earlier 1', exact: true }).waitFor();
  return page;
}

/** Adds one record by the keyboard, as a person does: Ctrl+N, the name, Tab, the city, Enter, Ctrl+S; done once stored. */
async function addRecord(page, name, city, delay) {
  await page.keyboard.press('Control+n');
  await page.keyboard.type(name, { delay });
  await page.keyboard.press('Tab');
  await page.keyboard.type(city, { delay });
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+s');
  await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
}

/** Every stored record, as "name | city", sorted. */
async function stored() {
  const read = await engine(three.office, 'query_rows', {
    table: visits.table,
    sort: [],
    offset: 0,
    limit: 500,
    find: null,
  });
  const at = (ident) => read.data.columns.indexOf(ident);
  return read.data.rows.map((row) => `${row.values[at(visits.name)].value ?? ''} | ${row.values[at(visits.city)].value ?? ''}`).sort();
}

test('new records typed at two desks while the other’s arrive are each stored as they were typed', { skip: missing ?? false, timeout: 300_000 }, async () => {
  await peopleOffice(three);
  const made = await engine(three.office, 'create_table', {
    display_name: 'Visits',
    fields: [
      { display_name: 'Name', field_type: { kind: 'text' } },
      { display_name: 'City', field_type: { kind: 'text' } },
    ],
  });
  visits = {
    table: made.data.ident,
    name: made.data.fields[0].ident,
    city: made.data.fields[1].ident,
  };
  const text = (value) => ({ type: 'text', value });
  await engine(three.office, 'commit_edit', {
    table: visits.table,
    edits: Array.from({ length: earlier }, (_, i) => ({
      edit: 'insert',
      values: {
        [visits.name]: text(`Earlier ${i + 1}`),
        [visits.city]: text('Bodø'),
      },
    })),
  });
  const shared = await invokeOk(three.office, 'start_sharing', {});
  const port = Number((shared.address ?? '').split(':').pop());
  const host = {
    instance: '',
    database: '',
    server: '',
    address: null,
    addresses: [`127.0.0.1:${port}`],
    fingerprint: shared.fingerprint,
    protocol: 1,
  };
  const clara = await signIn(three.desks[0], host, 'clara');
  const ben = await signIn(three.desks[1], host, 'ben');

  const expected = Array.from({ length: earlier }, (_, i) => `Earlier ${i + 1} | Bodø`);
  // A person's pace, then 120 ms a key; the second desk starts a little later, so that its saves land while the
  // first is in the middle of a new row, and the other way round.
  for (const [pace, delay] of [
    ['person', 190],
    ['quick', 120],
  ]) {
    const run = async (page, who, cities, startAfter) => {
      await new Promise((resolve) => setTimeout(resolve, startAfter));
      for (const [n, city] of cities.entries()) {
        const name = `${who}-${pace}-${n + 1}-arrived`;
        await addRecord(page, name, city, delay);
        expected.push(`${name} | ${city}`);
      }
    };
    await Promise.all([run(clara, 'clara', ['Oslo', 'Tromsø', 'Bergen', 'Molde'], 0), run(ben, 'ben', ['Narvik', 'Hamar', 'Skien', 'Alta'], 900)]);
    await clara.screenshot({
      path: join(shots, `sharing-new-records-${pace}.png`),
    });
  }
  const all = await stored();
  const typed = (list) => list.filter((line) => !line.startsWith('Earlier '));
  assert.deepEqual(typed(all), typed(expected).sort());
  assert.deepEqual(all, expected.sort());
  // Each desk's grid shows every record, its own and the other's, and no new row is left over.
  for (const page of [clara, ben]) {
    await page
      .getByRole('button', { name: 'Name: ben-quick-4-arrived', exact: true })
      .or(page.getByText(`of ${expected.length}`))
      .first()
      .waitFor();
    assert.equal(await page.getByRole('button', { name: 'Discard this new record' }).count(), 0);
  }
  await clara.close();
  await ben.close();
});
