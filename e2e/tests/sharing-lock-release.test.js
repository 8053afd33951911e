// The lock a person's first key takes on a record is given back when the change is dropped (Escape, or the text
// left as it was) and when the page goes away (a reload): the other desk can type and keep its change at once.
// The guard itself keeps working: while somebody truly types, the other desk is told and its typing waits. A page
// that goes away without a word holds its lock until the lease lapses, and then every page hears it is free.
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { invokeOk } from '../lib/loopback.js';
import { engineCall } from '../lib/customers.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';
import { hostAndTwoDesks, peopleOffice, signedInPage } from '../lib/two-desks.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

const three = hostAndTwoDesks('velk-lock-release-', missing);
const engine = engineCall;

/** Pairs a desk with the host and signs it in. */
async function signIn(desk, host, login) {
  const page = await signedInPage(three.office, desk, host, login);
  return page;
}

/** Opens the page (again) on the table of calls, once its one record shows `text`. */
async function openCalls(page, desk, text) {
  await page.goto(desk.bridge.url);
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Calls', exact: true }).click();
  await page.getByRole('button', { name: `Notes: ${text}`, exact: true }).waitFor();
}

/** Opens the Notes cell (it must take typing: a record held by somebody else has no button) and types at its end. */
async function typeAtEnd(page, text, words) {
  await page.getByRole('button', { name: `Notes: ${text}`, exact: true }).click({ timeout: 15_000 });
  await page.keyboard.press('End');
  await page.keyboard.type(words);
}

/** Leaves the cell and saves, then waits as a person's eyes do: the bar reads "Saving…" until the host has stored it. */
async function saved(page) {
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+s');
  await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
}

test(
  'a lock is given back when its change is dropped or its page goes away, and holds while somebody types',
  { skip: missing ?? false, timeout: 360_000 },
  async () => {
    await peopleOffice(three);
    const made = await engine(three.office, 'create_table', {
      display_name: 'Calls',
      fields: [{ display_name: 'Notes', field_type: { kind: 'text' } }],
    });
    const table = made.data.ident;
    const notes = made.data.fields[0].ident;
    let text = 'Called on Monday';
    await engine(three.office, 'commit_edit', {
      table,
      edits: [{ edit: 'insert', values: { [notes]: { type: 'text', value: text } } }],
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
    await openCalls(clara, three.desks[0], text);
    await openCalls(ben, three.desks[1], text);
    const storedNotes = async () => {
      const read = await engine(three.office, 'query_rows', {
        table,
        sort: [],
        offset: 0,
        limit: 5,
        find: null,
      });
      return read.data.rows.map((row) => row.values[read.data.columns.indexOf(notes)].value);
    };
    const held = ben.getByText('Clara Clerk is editing record 1.').first();

    // Each way Clara's typing can end without a change: Ben is told while she types, then can type and keep his.
    /** @type {[string, () => Promise<unknown>][]} */
    const endings = [
      ['Escape', () => clara.keyboard.press('Escape')],
      [
        'the text typed away again',
        async () => {
          for (let i = 0; i < 3; i++) await clara.keyboard.press('Backspace');
          await clara.keyboard.press('Enter');
        },
      ],
      [
        'Undo',
        async () => {
          // The change stands unsaved (the bar says so) until Ctrl+Z takes it back.
          await clara.keyboard.press('Enter');
          await clara.getByRole('button', { name: 'Save changes' }).waitFor();
          await clara.keyboard.press('Control+z');
          await clara.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
        },
      ],
      ['a reload of her page', () => openCalls(clara, three.desks[0], text)],
    ];
    for (const [ending, end] of endings) {
      await typeAtEnd(clara, text, ' ab');
      await held.waitFor({ timeout: 15_000 });
      await end();
      const mine = ` — Ben after ${ending}`;
      await typeAtEnd(ben, text, mine);
      await saved(ben);
      text += mine;
      assert.deepEqual(await storedNotes(), [text], ending);
      // Clara's page shows Ben's saved text before her next turn.
      await clara.getByRole('button', { name: `Notes: ${text}`, exact: true }).waitFor({ timeout: 15_000 });
      await ben.screenshot({
        path: join(shots, `sharing-lock-release-${ending.replaceAll(' ', '-')}.png`),
      });
    }

    // The guard after all that: Clara truly typing holds the record, and Ben's page does not let him in meanwhile.
    await typeAtEnd(clara, text, ' — Clara');
    await held.waitFor({ timeout: 15_000 });
    assert.equal(await ben.getByRole('button', { name: `Notes: ${text}`, exact: true }).count(), 0);
    await saved(clara);
    text += ' — Clara';
    assert.deepEqual(await storedNotes(), [text]);
    await ben.getByRole('button', { name: `Notes: ${text}`, exact: true }).waitFor({ timeout: 15_000 });

    // Her page goes away without a word (its tab crashes, nothing is sent): the lock stays until its lease lapses,
    // and then every page hears that the record is free, Ben's and the host's own window alike.
    await servePageFolder(three.desks[1].browser.context, three.office.origin);
    const own = await three.desks[1].browser.context.newPage();
    await own.setViewportSize({ width: 1000, height: 700 });
    await openCalls(own, { bridge: three.office }, text);
    await typeAtEnd(clara, text, ' ab');
    const heldAtHost = own.getByText('Clara Clerk is editing record 1.').first();
    await held.waitFor({ timeout: 15_000 });
    await heldAtHost.waitFor({ timeout: 15_000 });
    await clara.goto('chrome://crash').catch(() => undefined);
    const gone = Date.now();
    // Still held a while after: the crash gave nothing back, and the lease runs on.
    await new Promise((resolve) => setTimeout(resolve, 5_000));
    assert.equal(await ben.getByRole('button', { name: `Notes: ${text}`, exact: true }).count(), 0);
    for (const page of [ben, own]) await page.getByRole('button', { name: `Notes: ${text}`, exact: true }).waitFor({ timeout: 90_000 });
    const heardAfter = Date.now() - gone;
    console.log(`both pages heard the lapsed lease ${heardAfter} ms after the page went away`);
    assert.equal(await held.count(), 0);
    assert.equal(await heldAtHost.count(), 0);
    await typeAtEnd(ben, text, ' — Ben after the lease lapsed');
    await saved(ben);
    text += ' — Ben after the lease lapsed';
    assert.deepEqual(await storedNotes(), [text]);
    await own.close();
    await clara.close().catch(() => undefined);
    await ben.close();
  },
);
