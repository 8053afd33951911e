// Two people in one record, each at a page of their own: both open the Notes of customer 1, the first types and
// holds it, the second's first key comes while the first holds it, the first saves, then the second. Typed into the
// same field, the second save is a conflict showing both answers, and nothing of the first is lost; typed into
// different fields, both are stored without a word. Each pairing of the host's own window and the desks, and a
// desk in the form view.
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { invokeOk } from '../lib/loopback.js';
import { engineCall } from '../lib/customers.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';
import { hostAndTwoDesks, hostOnLoopback, peopleOffice, signedInPage } from '../lib/two-desks.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
const three = hostAndTwoDesks('velk-same-cell-', missing);
const engine = engineCall;

/** Opens the page (again) on the table of customers, once its record shows `notes`. */
async function openCustomers(page, url, notes) {
  await page.goto(url);
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Customers', exact: true }).click();
  await page.getByRole('button', { name: `Notes: ${notes}`, exact: true }).waitFor();
}

/** Opens a cell's editor at the end of its text, as a click and End do, without typing into it. */
async function openAtEnd(page, field, value) {
  await page.getByRole('button', { name: `${field}: ${value}`, exact: true }).click({ timeout: 15_000 });
  await page.keyboard.press('End');
}

/** Leaves the cell and saves. */
async function enterAndSave(page) {
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+s');
}

/** The bar of unsaved changes, whose button reads "Saving…" while a save is on its way. */
const saveBar = (page) => page.getByRole('button', { name: /^(Save changes|Saving…)$/ });
const conflict = (page) => page.getByText('1 record was changed by someone else');

/** Waits until the save has stored everything, or has been refused as a conflict. */
const answered = (page) =>
  Promise.race([
    saveBar(page)
      .waitFor({ state: 'detached', timeout: 30_000 })
      .catch(() => undefined),
    conflict(page)
      .waitFor({ timeout: 30_000 })
      .catch(() => undefined),
  ]);

test(
  'the same cell saved at two pages is a conflict with both answers; different fields are both kept',
  { skip: missing ?? false, timeout: 360_000 },
  async () => {
    await peopleOffice(three);
    const made = await engine(three.office, 'create_table', {
      display_name: 'Customers',
      fields: [
        { display_name: 'Name', field_type: { kind: 'text' } },
        { display_name: 'Notes', field_type: { kind: 'text' } },
      ],
    });
    const table = made.data.ident;
    const [nameField, notesField] = made.data.fields.map((f) => f.ident);
    let name = 'Ada Lund';
    let notes = 'Called';
    await engine(three.office, 'commit_edit', {
      table,
      edits: [{ edit: 'insert', values: { [nameField]: { type: 'text', value: name }, [notesField]: { type: 'text', value: notes } } }],
    });
    const shared = await invokeOk(three.office, 'start_sharing', {});
    const host = hostOnLoopback(shared);
    const clara = await signedInPage(three.office, three.desks[0], host, 'clara');
    const ben = await signedInPage(three.office, three.desks[1], host, 'ben');
    // The host's own window works in the file itself; its page is served by the host's program.
    await servePageFolder(three.desks[1].browser.context, three.office.origin);
    const own = await three.desks[1].browser.context.newPage();
    await own.setViewportSize({ width: 1000, height: 700 });
    const pages = [
      { who: 'Clara', page: clara, url: three.desks[0].bridge.url },
      { who: 'Ben', page: ben, url: three.desks[1].bridge.url },
      { who: 'the host', page: own, url: three.office.url },
    ];
    const errors = [];
    for (const p of pages) {
      p.page.on('pageerror', (e) => errors.push(`${p.who}: ${e.message}`));
      await openCustomers(p.page, p.url, notes);
    }
    const [atClara, atBen, atHost] = pages;
    const stored = async () => {
      const read = await engine(three.office, 'query_rows', { table, sort: [], offset: 0, limit: 5, find: null });
      const at = (ident) => read.data.columns.indexOf(ident);
      return read.data.rows.map((row) => ({ name: row.values[at(nameField)].value, notes: row.values[at(notesField)].value }));
    };
    // The grid names the record somebody else holds; the form, which shows one record, says "this record".
    const held = (page) => page.getByText(/ is editing (record 1|this record)\./).first();
    /** Every page shows the record as stored, and nothing holds it. */
    const allShow = async () => {
      for (const p of pages) {
        await p.page.getByRole('button', { name: `Notes: ${notes}`, exact: true }).waitFor({ timeout: 15_000 });
        await p.page.getByRole('button', { name: `Name: ${name}`, exact: true }).waitFor({ timeout: 15_000 });
        await held(p.page).waitFor({ state: 'detached', timeout: 15_000 });
      }
    };

    /** @type {[typeof atClara, typeof atClara, boolean][]} */
    const turns = [
      [atClara, atBen, false],
      [atHost, atBen, false],
      [atClara, atHost, false],
      [atBen, atClara, true],
    ];
    for (const [first, second, inForm] of turns) {
      const pairing = `${first.who} then ${second.who}${inForm ? ' in the form' : ''}`;
      const shown = async (as) => {
        await second.page.locator('[data-shown-as]').selectOption(as);
        await second.page.locator('[data-form-view]').waitFor({ state: as === 'form' ? 'visible' : 'detached' });
      };
      if (inForm) await shown('form');

      // The same cell: both editors open on the text as it was, the second's first key while the first holds it.
      await openAtEnd(second.page, 'Notes', notes);
      await openAtEnd(first.page, 'Notes', notes);
      await first.page.keyboard.type(' [first]');
      await held(second.page).waitFor({ timeout: 15_000 });
      await second.page.keyboard.type(' [second]');
      await enterAndSave(first.page);
      await answered(first.page);
      assert.deepEqual(await stored(), [{ name, notes: `${notes} [first]` }], `${pairing}: the first save`);
      // The second page has heard that the record is free and read it again, as a person a moment later would.
      await held(second.page).waitFor({ state: 'detached', timeout: 15_000 });
      await second.page.waitForTimeout(2_000);
      await enterAndSave(second.page);
      await answered(second.page);
      assert.deepEqual(await stored(), [{ name, notes: `${notes} [first]` }], `${pairing}: the second save is refused`);
      await conflict(second.page).waitFor();
      const answers = second.page.getByRole('row').filter({ hasText: `${notes} [second]` });
      await answers.filter({ hasText: `${notes} [first]` }).waitFor();
      await second.page.screenshot({ path: join(shots, `sharing-same-cell-${pairing.replaceAll(' ', '-')}.png`) });
      // Told both answers, the second person keeps theirs, knowing what it replaces.
      await second.page.getByRole('button', { name: 'Keep mine' }).click();
      await conflict(second.page).waitFor({ state: 'detached' });
      await second.page.getByRole('button', { name: 'Save changes' }).click();
      await answered(second.page);
      await second.page.screenshot({ path: join(shots, `sharing-same-cell-${pairing.replaceAll(' ', '-')}-kept.png`) });
      notes += ' [second]';
      assert.deepEqual(await stored(), [{ name, notes }], `${pairing}: kept after seeing both`);
      await allShow();

      // Different fields of the record, the same moments: both are kept, and nobody is told of a conflict.
      await openAtEnd(second.page, 'Notes', notes);
      await openAtEnd(first.page, 'Name', name);
      await first.page.keyboard.type(' Jr');
      await held(second.page).waitFor({ timeout: 15_000 });
      await second.page.keyboard.type(' [more]');
      await enterAndSave(first.page);
      await answered(first.page);
      await held(second.page).waitFor({ state: 'detached', timeout: 15_000 });
      await second.page.waitForTimeout(2_000);
      await enterAndSave(second.page);
      await answered(second.page);
      assert.equal(await conflict(second.page).count(), 0, `${pairing}: no conflict over different fields`);
      name += ' Jr';
      notes += ' [more]';
      assert.deepEqual(await stored(), [{ name, notes }], `${pairing}: both fields kept`);
      if (inForm) await shown('');
      await allShow();
    }
    assert.deepEqual(errors, []);
    for (const p of pages) await p.page.close();
  },
);
