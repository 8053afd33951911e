// A person halfway through the name of a new record at one desk, on a sheet shorter than its view, while at the
// other desk a record is added, one above is deleted, or one is renamed so that the sorted sheet puts it elsewhere:
// the editor stays open under the person's hands with what was typed so far, the rest of the typing goes on in it,
// and the record is stored as typed. The database has lived (every kind of design, people, mail, an import).
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { invokeOk } from '../lib/loopback.js';
import { engineCall } from '../lib/customers.js';
import { servesPage } from '../lib/server.js';
import { hostAndTwoDesks, officeDatabase, signedInPage } from '../lib/two-desks.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
const three = hostAndTwoDesks('velk-open-editor-', missing);
const engine = engineCall;

/** What the editor open on the page holds, or null when no editor has the focus. */
const openEditor = (page) => page.evaluate(() => (document.activeElement instanceof HTMLInputElement ? document.activeElement.value : null));

/** Every stored record of the table, as "name | city", sorted. */
async function stored(table, name, city) {
  const read = await engine(three.office, 'query_rows', { table, sort: [], offset: 0, limit: 500, find: null });
  const at = (ident) => read.data.columns.indexOf(ident);
  return read.data.rows.map((row) => `${row.values[at(name)].value ?? ''} | ${row.values[at(city)].value ?? ''}`).sort();
}

test(
  'an editor open in a new row stays open while records arrive, leave or are sorted anew above it',
  { skip: missing ?? false, timeout: 300_000 },
  async () => {
    await officeDatabase(three);
    const made = await engine(three.office, 'create_table', {
      display_name: 'Visits',
      fields: [
        { display_name: 'Name', field_type: { kind: 'text' } },
        { display_name: 'City', field_type: { kind: 'text' } },
      ],
    });
    const table = made.data.ident;
    const [name, city] = made.data.fields.map((f) => f.ident);
    const text = (value) => ({ type: 'text', value });
    const earlier = ['Earlier 1', 'Earlier 2', 'Earlier 3', 'Earlier 4', 'Earlier 5', 'Earlier 6'];
    await engine(three.office, 'commit_edit', {
      table,
      edits: earlier.map((n) => ({ edit: 'insert', values: { [name]: text(n), [city]: text('Bodø') } })),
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
    const open = async (desk, login) => {
      const page = await signedInPage(three.office, desk, host, login);
      await page.goto(desk.bridge.url);
      await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Visits', exact: true }).click();
      await page.getByRole('button', { name: 'Name: Earlier 1', exact: true }).waitFor();
      return page;
    };
    const clara = await open(three.desks[0], 'clara');
    const ben = await open(three.desks[1], 'ben');
    const cell = (page, value) => page.getByRole('button', { name: `Name: ${value}`, exact: true });
    const save = async (page) => {
      await page.getByRole('button', { name: 'Save changes' }).click();
      await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
    };

    // What the other desk does while the name is half typed, and what the first desk then sees of it.
    const cases = [
      {
        what: 'a record arrives',
        sorted: false,
        other: async () => {
          await ben.keyboard.press('Control+n');
          await ben.keyboard.type('Ben arrived', { delay: 40 });
          await ben.keyboard.press('Tab');
          await ben.keyboard.type('Narvik', { delay: 40 });
          await ben.keyboard.press('Enter');
          await ben.keyboard.press('Control+s');
          await ben.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
        },
        seen: () => cell(clara, 'Ben arrived').waitFor(),
        after: ['Ben arrived | Narvik'],
      },
      {
        what: 'a record above leaves',
        sorted: false,
        other: async () => {
          await ben
            .getByRole('row')
            .filter({ has: cell(ben, 'Earlier 2') })
            .getByRole('button', { name: 'Delete this record' })
            .click();
          await save(ben);
        },
        seen: () => cell(clara, 'Earlier 2').waitFor({ state: 'detached' }),
        gone: ['Earlier 2 | Bodø'],
      },
      {
        what: 'two records above leave at once',
        sorted: false,
        other: async () => {
          for (const n of ['Earlier 1', 'Earlier 5'])
            await ben
              .getByRole('row')
              .filter({ has: cell(ben, n) })
              .getByRole('button', { name: 'Delete this record' })
              .click();
          await save(ben);
        },
        seen: () => cell(clara, 'Earlier 5').waitFor({ state: 'detached' }),
        gone: ['Earlier 1 | Bodø', 'Earlier 5 | Bodø'],
      },
      {
        what: 'a record above is sorted anew',
        sorted: true,
        other: async () => {
          await cell(ben, 'Earlier 6').click();
          await ben.keyboard.press('Control+a');
          await ben.keyboard.type('Aardvark Hall', { delay: 40 });
          await ben.keyboard.press('Enter');
          await save(ben);
        },
        seen: () => cell(clara, 'Aardvark Hall').waitFor(),
        gone: ['Earlier 6 | Bodø'],
        after: ['Aardvark Hall | Bodø'],
      },
    ];
    let expected = earlier.map((n) => `${n} | Bodø`);
    for (const [n, c] of cases.entries()) {
      if (c.sorted) {
        await clara.locator('[role="columnheader"]').filter({ hasText: 'Name' }).getByRole('button').first().click();
        await clara.locator('[role="columnheader"][aria-sort="ascending"]').filter({ hasText: 'Name' }).waitFor();
      }
      const typed = `clara-${n + 1}-half-done`;
      await clara.keyboard.press('Control+n');
      await clara.keyboard.type('clara-', { delay: 60 });
      await clara.keyboard.type(`${n + 1}-half`, { delay: 60 });
      assert.equal(await openEditor(clara), `clara-${n + 1}-half`, `${c.what}: the editor opened on the new row`);
      await c.other();
      await c.seen();
      // The news has been drawn; the editor is the one the person typed into, open and holding the letters.
      await clara.waitForTimeout(300);
      assert.equal(await openEditor(clara), `clara-${n + 1}-half`, `${c.what}: the editor stayed open`);
      await clara.keyboard.type('-done', { delay: 60 });
      await clara.keyboard.press('Tab');
      await clara.keyboard.type('Tromsø', { delay: 60 });
      await clara.keyboard.press('Enter');
      await clara.screenshot({ path: join(shots, `sharing-open-editor-${n + 1}.png`) });
      await clara.keyboard.press('Control+s');
      await clara.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
      expected = expected.filter((line) => !(c.gone ?? []).includes(line));
      expected.push(...(c.after ?? []), `${typed} | Tromsø`);
      assert.deepEqual(await stored(table, name, city), [...expected].sort(), c.what);
      await cell(ben, typed).waitFor();
    }
    assert.equal(await clara.getByRole('button', { name: 'Discard this new record' }).count(), 0);
    await clara.close();
    await ben.close();
  },
);
