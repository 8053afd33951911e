// At the host's own window, a person changes the City of a record far enough down the sheet that it is drawn from a
// page read for scrolling, while at a desk a record is added or one above is deleted: the news of it reads the
// window's page again, and the editor the person opened stays open on the record they clicked, with what was typed
// so far, and the change is stored as typed. The database has lived (every kind of design, people, mail, an import).
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { invokeOk } from '../lib/loopback.js';
import { engineCall } from '../lib/customers.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';
import { hostAndTwoDesks, hostOnLoopback, officeDatabase, signedInPage } from '../lib/two-desks.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
const three = hostAndTwoDesks('velk-host-later-page-', missing);
const engine = engineCall;

/** What the editor open on the page holds, and the Name of its row; null when no editor has the focus. */
const openEditor = (page) =>
  page.evaluate(() => {
    const box = document.activeElement;
    if (!(box instanceof HTMLInputElement)) return null;
    const name = box.closest('[role="row"]')?.querySelector('[data-cell-face][aria-label^="Name: "]')?.getAttribute('aria-label') ?? '';
    return `${name.replace(/^Name: /, '')} | ${box.value}`;
  });

test(
  "a change typed at the host's window into a record of a later page is stored as typed while a desk's news arrives",
  { skip: missing ?? false, timeout: 300_000 },
  async () => {
    await officeDatabase(three, [['ben', 'Ben Booker']]);
    const made = await engine(three.office, 'create_table', {
      display_name: 'Visits',
      fields: [
        { display_name: 'Name', field_type: { kind: 'text' } },
        { display_name: 'City', field_type: { kind: 'text' } },
      ],
    });
    const table = made.data.ident;
    const [nameField, cityField] = made.data.fields.map((f) => f.ident);
    const text = (value) => ({ type: 'text', value });
    // More records than a page of 50, so that the rows near the sheet's foot come from the page after the one the
    // counts follow.
    await engine(three.office, 'commit_edit', {
      table,
      edits: Array.from({ length: 75 }, (_, k) => ({ edit: 'insert', values: { [nameField]: text(`Visit ${k + 1}`), [cityField]: text('Bodø') } })),
    });
    const shared = await invokeOk(three.office, 'start_sharing', {});
    const host = hostOnLoopback(shared);
    const openVisits = async (page, url) => {
      await page.goto(url);
      await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Visits', exact: true }).click();
      await page.getByRole('button', { name: 'Name: Visit 1', exact: true }).waitFor();
    };
    await servePageFolder(three.desks[0].browser.context, three.office.origin);
    const hostPage = await three.desks[0].browser.context.newPage();
    await hostPage.setViewportSize({ width: 1000, height: 700 });
    await openVisits(hostPage, three.office.url);
    const ben = await signedInPage(three.office, three.desks[1], host, 'ben');
    await openVisits(ben, three.desks[1].bridge.url);
    const errors = [];
    for (const page of [hostPage, ben]) page.on('pageerror', (e) => errors.push(e.message));
    // The rows from about 40 on are in view at the host's window; the counts follow the first page.
    await hostPage.locator('[data-grid-sheet]').evaluate((sheet) => (sheet.scrollTop = 40 * 32));
    await hostPage.getByRole('button', { name: 'Name: Visit 56', exact: true }).waitFor();
    await hostPage.getByText('1–50 of 75 records').waitFor();

    const saved = (page) => page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
    let total = 75;
    const added = async (n) => {
      await ben.keyboard.press('Control+n');
      await ben.keyboard.type(`Ben ${n}`, { delay: 30 });
      await ben.keyboard.press('Tab');
      await ben.keyboard.type('Narvik', { delay: 30 });
      await ben.keyboard.press('Enter');
      await ben.keyboard.press('Control+s');
      await saved(ben);
      total++;
    };
    const deletedAbove = async (n) => {
      // The desk's sheet went down to the record it added last.
      await ben.locator('[data-grid-sheet]').evaluate((sheet) => (sheet.scrollTop = 0));
      await ben
        .getByRole('row')
        .filter({ has: ben.getByRole('button', { name: `Name: Visit ${n}`, exact: true }) })
        .getByRole('button', { name: 'Delete this record' })
        .click();
      await ben.getByRole('button', { name: 'Save changes', exact: true }).click();
      await saved(ben);
      total--;
    };
    // What the desk does, at which moment of the change at the host's window, and to which record.
    const cases = [
      { what: 'a record added at the desk between the click and the first key', other: () => added(1), before: '', record: 'Visit 53' },
      { what: 'a record added at the desk between the keys', other: () => added(2), before: 'Sk', record: 'Visit 54' },
      { what: 'a record above deleted at the desk between the click and the first key', other: () => deletedAbove(2), before: '', record: 'Visit 55' },
      { what: 'a record above deleted at the desk between the keys', other: () => deletedAbove(3), before: 'Sk', record: 'Visit 56' },
    ];
    for (const [n, c] of cases.entries()) {
      const row = hostPage.locator('[data-grid-sheet] [role="row"]').filter({ has: hostPage.getByRole('button', { name: `Name: ${c.record}`, exact: true }) });
      await row.locator('[data-cell-face][aria-label^="City: "]').click();
      await row.locator('input[aria-label="City"]').waitFor();
      await hostPage.keyboard.press('Control+a');
      if (c.before) await hostPage.keyboard.type(c.before, { delay: 60 });
      await c.other();
      // The news has been drawn at the host's window: the counts tell of the record added or deleted (the rows that
      // leave above the one typed in keep it in its place on the screen, and the counts may follow on to its page).
      await hostPage.getByText(new RegExp(`^\\d+–\\d+ of ${total} records$`)).waitFor();
      await hostPage.waitForTimeout(300);
      assert.equal(await openEditor(hostPage), `${c.record} | ${c.before || 'Bodø'}`, `${c.what}: the editor stayed open on the record clicked`);
      await hostPage.keyboard.type('Skien'.slice(c.before.length), { delay: 60 });
      await hostPage.keyboard.press('Enter');
      await hostPage.screenshot({ path: join(shots, `sharing-host-window-later-page-${n + 1}.png`) });
      await hostPage.keyboard.press('Control+s');
      await saved(hostPage);
      const find = { requests: [{ criteria: [{ field: nameField, test: 'is', value: text(c.record) }], omit: false }] };
      const read = await engine(three.office, 'query_rows', { table, sort: [], offset: 0, limit: 2, find });
      const at = read.data.columns.indexOf(cityField);
      assert.deepEqual(
        read.data.rows.map((r) => r.values[at].value),
        ['Skien'],
        `${c.what}: stored as typed`,
      );
    }
    // Nothing typed went to any other record.
    const all = await engine(three.office, 'query_rows', { table, sort: [], offset: 0, limit: 500, find: null });
    const nameAt = all.data.columns.indexOf(nameField);
    const cityAt = all.data.columns.indexOf(cityField);
    const skien = all.data.rows.filter((r) => r.values[cityAt].value === 'Skien').map((r) => r.values[nameAt].value);
    assert.deepEqual(skien.sort(), cases.map((c) => c.record).sort());
    assert.deepEqual(errors, []);
    await hostPage.close();
    await ben.close();
  },
);
