// Two people at two desks, each with customer 1 in the form and its orders in the related panel: both open the
// same order's What, the first types and leaves the line (which saves it), the second's keys come while the
// first holds the order, then the second leaves the line. Typed into the same field, the second save is told as a
// change by the first person, with both answers, and nothing of the first is lost; typed into different fields of
// the order, both are kept without a word.
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { invokeOk } from '../lib/loopback.js';
import { engineCall } from '../lib/customers.js';
import { servesPage } from '../lib/server.js';
import { hostAndTwoDesks, hostOnLoopback, officeDatabase, signedInPage } from '../lib/two-desks.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
const three = hostAndTwoDesks('velk-same-related-cell-', missing);
const engine = engineCall;
const text = (value) => ({ type: 'text', value });

test(
  "the same cell of a related record at two desks' panels is told as the other's change; different fields are both kept",
  { skip: missing ?? false, timeout: 300_000 },
  async () => {
    await officeDatabase(three, [
      ['clara', 'Clara Clerk'],
      ['ben', 'Ben Booker'],
    ]);
    const customers = await engine(three.office, 'create_table', {
      display_name: 'Customers',
      fields: [{ display_name: 'Name', field_type: { kind: 'text' } }],
    });
    const orders = await engine(three.office, 'create_table', {
      display_name: 'Orders',
      fields: [
        { display_name: 'Customer no', field_type: { kind: 'integer' } },
        { display_name: 'What', field_type: { kind: 'text' } },
        { display_name: 'Note', field_type: { kind: 'text' } },
      ],
    });
    const [customerNo, whatField, noteField] = orders.data.fields.map((f) => f.ident);
    await engine(three.office, 'save_relationship', {
      relationship: {
        name: 'Orders of customers',
        from: { table: customers.data.ident, fields: ['_id'] },
        to: { table: orders.data.ident, fields: [customerNo] },
      },
    });
    await engine(three.office, 'commit_edit', {
      table: customers.data.ident,
      edits: [
        {
          edit: 'insert',
          values: { [customers.data.fields[0].ident]: text('Ada Lund') },
        },
      ],
    });
    let what = 'Tea';
    let note = 'Weekly';
    await engine(three.office, 'commit_edit', {
      table: orders.data.ident,
      edits: [
        {
          edit: 'insert',
          values: {
            [customerNo]: { type: 'integer', value: 1 },
            [whatField]: text(what),
            [noteField]: text(note),
          },
        },
      ],
    });
    const stored = async () => {
      const read = await engine(three.office, 'query_rows', {
        table: orders.data.ident,
        sort: [],
        offset: 0,
        limit: 5,
        find: null,
      });
      const at = (ident) => read.data.columns.indexOf(ident);
      return read.data.rows.map((row) => ({
        what: row.values[at(whatField)].value,
        note: row.values[at(noteField)].value,
      }));
    };

    const shared = await invokeOk(three.office, 'start_sharing', {});
    const host = hostOnLoopback(shared);
    const people = [];
    const errors = [];
    for (const [i, [login, who]] of [
      ['clara', 'Clara'],
      ['ben', 'Ben'],
    ].entries()) {
      const page = await signedInPage(three.office, three.desks[i], host, login);
      page.on('pageerror', (e) => errors.push(`${who}: ${e.message}`));
      await page.goto(three.desks[i].bridge.url);
      await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Customers', exact: true }).click();
      await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
      await page.locator('[data-shown-as]').selectOption('form');
      const panel = page.locator('[data-related-panel]');
      await panel.getByRole('button', { name: `What: ${what}`, exact: true }).waitFor({ timeout: 15_000 });
      people.push({ who, page, panel });
    }
    const [clara, ben] = people;
    const openAtEnd = async (p, field, value) => {
      await p.panel.getByRole('button', { name: `${field}: ${value}`, exact: true }).click({ timeout: 15_000 });
      await p.panel.locator(`input[aria-label="${field}"]`).waitFor();
      await p.page.keyboard.press('End');
    };
    // Leaving the line saves it: the heading of the screen is somewhere else to be.
    const leave = async (p) => {
      await p.page.keyboard.press('Enter');
      await p.page.getByRole('heading', { level: 1, name: 'Customers' }).click();
    };
    // The panel says a line is saved to those who listen for it; the file is read until it holds what was typed.
    const storedAs = async (want, why) => {
      const until = Date.now() + 30_000;
      while (Date.now() < until && JSON.stringify(await stored()) !== JSON.stringify(want)) await new Promise((r) => setTimeout(r, 100));
      assert.deepEqual(await stored(), want, why);
    };
    const stale = (p) => p.panel.getByText('Clara Clerk changed this record after you started typing. Keep yours, or take theirs?');
    const bothShow = async () => {
      for (const p of people) {
        await p.panel.getByRole('button', { name: `What: ${what}`, exact: true }).waitFor({ timeout: 15_000 });
        await p.panel.getByRole('button', { name: `Note: ${note}`, exact: true }).waitFor({ timeout: 15_000 });
      }
    };

    // The same cell: both editors open on the text as it was, Ben's keys while Clara holds the order.
    await openAtEnd(ben, 'What', what);
    await openAtEnd(clara, 'What', what);
    await clara.page.keyboard.type(' [first]');
    await ben.page.waitForTimeout(500);
    await ben.page.keyboard.type(' [second]');
    await leave(clara);
    what = 'Tea [first]';
    await storedAs([{ what, note }], 'the first save');
    await ben.page.waitForTimeout(2_000);
    await leave(ben);
    await stale(ben).waitFor({ timeout: 30_000 });
    assert.deepEqual(await stored(), [{ what, note }], 'the second save is held back as a conflict');
    await ben.page.screenshot({
      path: join(shots, 'sharing-same-related-cell-conflict.png'),
    });
    // Told who changed it, Ben takes theirs: the first save stands, and both panels show it.
    await ben.panel.getByRole('button', { name: 'Take theirs' }).click();
    await stale(ben).waitFor({ state: 'detached' });
    assert.deepEqual(await stored(), [{ what, note }], 'taking theirs keeps the first save');
    await bothShow();

    // Different fields of the order, the same moments: both kept, nobody told of a conflict.
    await openAtEnd(ben, 'Note', note);
    await openAtEnd(clara, 'What', what);
    await clara.page.keyboard.type(' and cake');
    await ben.page.waitForTimeout(500);
    await ben.page.keyboard.type(' on Mondays');
    await leave(clara);
    what += ' and cake';
    await storedAs([{ what, note: 'Weekly' }], 'the first save of another field');
    await ben.page.waitForTimeout(2_000);
    await leave(ben);
    note += ' on Mondays';
    await storedAs([{ what, note }], 'both fields kept').catch(async (e) => {
      await ben.page.screenshot({
        path: join(shots, 'sharing-same-related-cell-ben.png'),
      });
      throw e;
    });
    assert.equal(await stale(ben).count(), 0, 'no conflict over different fields');
    await bothShow();
    assert.deepEqual(errors, []);
    for (const p of people) await p.page.close();
  },
);
