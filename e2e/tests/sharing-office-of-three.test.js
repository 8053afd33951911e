// An office of three at one table: the host's own window and two desks add records by the keyboard, change and
// delete some of their own, all at once, each at a pace of its own (60 to 200 ms a key); then every stored record
// is checked against what each person typed. Now and then each of them also adds a word of their own to the end of
// one shared cell, the Log of "Earlier 2", so two people are in one cell on purpose: a save over somebody else's is
// told with both answers, the person takes theirs and adds the word again, and at the end every word whose save was
// shown as kept is still in the cell. A short round by default; VELK_OFFICE_MINUTES=15 makes it the long check,
// which prints how many new records were stored as typed.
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
const minutes = Number(process.env.VELK_OFFICE_MINUTES ?? 0);
// Without minutes, each person adds this many records (and changes or deletes a few on the way).
const shortRound = 6;
const three = hostAndTwoDesks('velk-office-of-three-', missing);
const engine = engineCall;
const cities = ['Oslo', 'Tromsø', 'Bergen', 'Molde', 'Narvik', 'Hamar', 'Skien', 'Alta', 'Bodø', 'Ålesund'];

/** A small generator of its own per person, so that a failing run can be told again by its seed. */
function randomFrom(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

test(
  'three people adding, changing and deleting records at once find every record stored as they typed it',
  {
    skip: missing ?? false,
    timeout: (minutes > 0 ? minutes * 60 + 600 : 600) * 1000,
  },
  async () => {
    await officeDatabase(three);
    const made = await engine(three.office, 'create_table', {
      display_name: 'Visits',
      fields: [
        { display_name: 'Name', field_type: { kind: 'text' } },
        { display_name: 'City', field_type: { kind: 'text' } },
        { display_name: 'Log', field_type: { kind: 'text' } },
      ],
    });
    const table = made.data.ident;
    const [nameField, cityField, logField] = made.data.fields.map((f) => f.ident);
    const text = (value) => ({ type: 'text', value });
    await engine(three.office, 'commit_edit', {
      table,
      edits: [1, 2, 3].map((n) => ({
        edit: 'insert',
        values: {
          [nameField]: text(`Earlier ${n}`),
          [cityField]: text('Bodø'),
          [logField]: text('Log:'),
        },
      })),
    });
    const shared = await invokeOk(three.office, 'start_sharing', {});
    const host = hostOnLoopback(shared);
    const openVisits = async (page, url) => {
      await page.goto(url);
      await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Visits', exact: true }).click();
      await page.getByRole('button', { name: 'Name: Earlier 1', exact: true }).waitFor();
    };
    // The host's own window works in the file itself; its page is served by the host's program.
    await servePageFolder(three.desks[0].browser.context, three.office.origin);
    const hostPage = await three.desks[0].browser.context.newPage();
    await hostPage.setViewportSize({ width: 1000, height: 700 });
    await openVisits(hostPage, three.office.url);
    const people = [{ who: 'host', page: hostPage }];
    for (const [i, login] of ['clara', 'ben'].entries()) {
      const page = await signedInPage(three.office, three.desks[i], host, login);
      await openVisits(page, three.desks[i].bridge.url);
      people.push({ who: login, page });
    }
    const errors = [];
    for (const p of people) p.page.on('pageerror', (e) => errors.push(`${p.who}: ${e.message}`));

    // What each person has stored, by name; what went wrong on the way.
    /** @type {Map<string, string>} */ const expected = new Map([1, 2, 3].map((n) => [`Earlier ${n}`, 'Bodø']));
    const counts = { added: 0, changed: 0, deleted: 0 };
    const stuck = [];
    // Turns whose click landed on another record, which moved under the pointer: let go, not typed.
    const retried = [];
    const deadline = minutes > 0 ? Date.now() + minutes * 60_000 : Infinity;
    // Saved once the bar's button is gone: while the host stores the changes it reads "Saving…" instead.
    const saved = (page) => page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
    // Each person's steps, and each record read back as soon as its page says it is saved: a value lost or put
    // elsewhere is caught at the step that lost it, with what the page showed then.
    const steps = [];
    const lost = [];
    // A record read back later than at once is counted, with the longest wait, and lost after five seconds.
    const late = { count: 0, longest: 0 };
    const readBack = async (who, n, what, name, city, page) => {
      const find = {
        requests: [
          {
            criteria: [{ field: nameField, test: 'is', value: text(name) }],
            omit: false,
          },
        ],
      };
      const started = Date.now();
      let got = [];
      for (let tries = 0; Date.now() - started < 5000; tries++) {
        const read = await engine(three.office, 'query_rows', {
          table,
          sort: [],
          offset: 0,
          limit: 2,
          find,
        });
        const at = read.data.columns.indexOf(cityField);
        got = read.data.rows.map((r) => r.values[at].value ?? '');
        if (got.length === 1 && got[0] === city) {
          if (tries > 0) {
            late.count++;
            late.longest = Math.max(late.longest, Date.now() - started);
          }
          return;
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      const shows = await page
        .locator(`[data-grid-sheet] [role="row"]`)
        .filter({
          has: page.locator(`[data-cell-face][aria-label="Name: ${name}"]`),
        })
        .locator('[data-cell-face][aria-label^="City: "]')
        .getAttribute('aria-label', { timeout: 1000 })
        .catch(() => 'not drawn');
      lost.push(`${who}, turn ${n}, ${what} ${name} | ${city}: stored ${JSON.stringify(got)}, the page shows ${shows}`);
      await page.screenshot({
        path: join(shots, `office-of-three-lost-${who}-${n}.png`),
      });
    };
    // The shared cell: the words each person's page showed as saved there, and how the turns at it went.
    const board = 'Earlier 2';
    const logged = [];
    const atBoard = { saved: 0, conflicts: 0, waited: 0, refused: 0 };
    const notKept = (page) => page.getByText(/ is editing (this record|record \d+) — your change (to it )?was not kept\./).first();
    const conflict = (page) => page.getByText(/^\d+ records? (was|were) changed by someone else$/);
    // In a short round the three come to the shared cell together, so that their editors open on the same text.
    let arrived = 0;
    /** @type {(value?: unknown) => void} */
    let allThere = () => {};
    const together = new Promise((resolve) => (allThere = resolve));
    const meet = async () => {
      if (++arrived === 3) allThere();
      await together;
    };
    const addToBoard = async (who, n, page, delay) => {
      const word = `${who}-${n}`;
      const row = page.locator('[data-grid-sheet] [role="row"]').filter({
        has: page.locator(`[data-cell-face][aria-label="Name: ${board}"]`),
      });
      for (let attempt = 1; attempt <= 6; attempt++) {
        // The shared record is the second of the table, on its first page and near the top: the person goes back a
        // page at a time, and scrolls up to it.
        for (let back = 0; back < 20 && (await row.count()) === 0; back++) {
          await page.locator('[data-grid-sheet]').evaluate((el) => (el.scrollTop = 0));
          if (
            await row.waitFor({ timeout: 1000 }).then(
              () => true,
              () => false,
            )
          )
            break;
          const previous = page.getByRole('button', { name: 'Previous', exact: true });
          if (await previous.isEnabled()) await previous.click();
        }
        await row.scrollIntoViewIfNeeded();
        // A cell somebody else holds takes no typing: its face has no editor to open, and the person waits a moment.
        // On a loaded machine the row may be drawn again under the pointer as the others' saves arrive, so a click
        // that finds no still face in time is a moment waited too, and the person tries again.
        const clicked = await row
          .locator('[data-cell-face][aria-label^="Log: "]')
          .click({ timeout: 5000 })
          .then(
            () => true,
            () => false,
          );
        const box = row.locator('input[aria-label="Log"]');
        if (
          !clicked ||
          !(await box.waitFor({ timeout: 2000 }).then(
            () => true,
            () => false,
          ))
        ) {
          atBoard.waited++;
          await page.keyboard.press('Escape');
          await page.waitForTimeout(300 + attempt * 200);
          continue;
        }
        await page.keyboard.press('End');
        await page.keyboard.type(` ${word}`, { delay });
        await page.keyboard.press('Enter');
        // Somebody who took the record first keeps it: the change is not kept, the page says so, and the person
        // tries again a moment later. Otherwise the change waits in the bar to be saved.
        const held = await Promise.race([
          page
            .getByRole('button', { name: 'Save changes', exact: true })
            .waitFor({ timeout: 10_000 })
            .then(() => false),
          notKept(page)
            .waitFor({ timeout: 10_000 })
            .then(() => true),
        ]);
        if (held) {
          atBoard.refused++;
          await page.waitForTimeout(300 + attempt * 200);
          continue;
        }
        await page.keyboard.press('Control+s');
        const outcome = await Promise.race([
          saved(page).then(() => 'saved'),
          conflict(page)
            .waitFor({ timeout: 30_000 })
            .then(() => 'conflict'),
        ]);
        if (outcome === 'saved' && (await conflict(page).count()) === 0) {
          logged.push(word);
          atBoard.saved++;
          steps.push(`${who} ${n}: ${word} added to the log`);
          return;
        }
        // Told both answers, the person takes theirs, and adds the word again onto what is there now.
        atBoard.conflicts++;
        await page.getByRole('button', { name: 'Take all of theirs' }).click();
        await conflict(page).waitFor({ state: 'detached' });
        await saved(page);
      }
      stuck.push(`${who}, turn ${n}: could not add ${word} to the log`);
    };
    const work = async ({ who, page }, seed) => {
      const random = randomFrom(seed);
      const pick = (list) => list[Math.floor(random() * list.length)];
      const mine = [];
      for (let n = 1; minutes > 0 ? Date.now() < deadline : n <= shortRound; n++) {
        const delay = 60 + Math.floor(random() * 140);
        // A short round changes one of its own records and deletes another on set turns, a long one by chance.
        const set = minutes > 0 ? null : n === 4 ? 0.2 : n === 6 ? 0.05 : 1;
        const roll = set ?? random();
        // The shared cell on a set turn of a short round, by chance in a long one; the turn is taken at once by all.
        if (minutes > 0 ? random() < 0.12 : n === 3) {
          if (minutes === 0) await meet();
          try {
            await addToBoard(who, n, page, delay);
          } catch (failure) {
            stuck.push(`${who}, turn ${n}, at the log: ${failure.message.split('\n')[0]}`);
            await page.screenshot({
              path: join(shots, `office-of-three-log-${who}-${n}.png`),
            });
            await page.keyboard.press('Escape');
          }
          continue;
        }
        // A record of one's own in view, to change or delete.
        const own = mine.length > 0 && roll < 0.3 ? pick(mine) : null;
        // Found by its face whether or not the sheet has it in view; a face that takes no typing has no name.
        const cell = own ? page.locator(`[data-grid-sheet] [data-cell-face][aria-label="Name: ${own}"]`) : null;
        try {
          // Only a record drawn is taken (its face comes back a moment after the sheet is read again); one
          // scrolled out of the rows drawn is left for an addition.
          if (own && cell) await cell.waitFor({ state: 'attached', timeout: 3000 }).catch(() => undefined);
          if (own && cell && (await cell.count()) === 1) {
            await cell.scrollIntoViewIfNeeded();
            const row = page.locator('[data-grid-sheet] [role="row"]').filter({
              has: page.locator(`[data-cell-face][aria-label="Name: ${own}"]`),
            });
            if (roll < 0.1) {
              await row.getByRole('button', { name: 'Delete this record' }).click();
              await page.getByRole('button', { name: 'Save changes', exact: true }).click();
              await saved(page);
              expected.delete(own);
              mine.splice(mine.indexOf(own), 1);
              counts.deleted++;
            } else {
              const city = pick(cities);
              const was = expected.get(own);
              // The press opens the editor as it focuses the face, so the face is gone before the click ends: a click
              // the driver tries again (its first event met another element than the one it aimed at) waits for a
              // face that is no longer there. Where the press went is told by the editor it opened.
              const clicked = await row
                .locator('[data-cell-face][aria-label^="City: "]')
                .click({ timeout: 5000 })
                .then(() => 'clicked')
                .catch((failure) => failure.message.split('\n')[0]);
              // The click lands where the row stood when it was aimed: a record deleted above it in the moment
              // between moves the rows up under the pointer, and the editor opens on the record below, as the person
              // would see. Such a turn is let go and counted; a click that opened no editor at all is a loss.
              const opened = await row
                .locator('input[aria-label="City"]')
                .waitFor({ timeout: 2000 })
                .then(() => true)
                .catch(() => false);
              if (!opened) {
                const elsewhere = await page.locator('[data-grid-sheet] input[aria-label="City"]').count();
                if (elsewhere === 0) {
                  lost.push(`${who}, turn ${n}, clicked the City of ${own}: no editor opened (${clicked})`);
                  await page.screenshot({
                    path: join(shots, `office-of-three-no-editor-${who}-${n}.png`),
                  });
                } else retried.push(`${who}, turn ${n}: the click on ${own} opened another record`);
                await page.keyboard.press('Escape');
                continue;
              }
              await page.keyboard.press('Control+a');
              await page.keyboard.type(city, { delay });
              await page.keyboard.press('Enter');
              await page.keyboard.press('Control+s');
              await saved(page);
              expected.set(own, city);
              steps.push(`${who} ${n}: ${own} from ${was} to ${city}`);
              if (city !== was) await readBack(who, n, 'changed', own, city, page);
              counts.changed++;
            }
            continue;
          }
          const name = `${who}-${n}-${pick(['arrived', 'visit', 'call', 'stop'])}`;
          const city = pick(cities);
          await page.keyboard.press('Control+n');
          await page.keyboard.type(name, { delay });
          await page.keyboard.press('Tab');
          await page.keyboard.type(city, { delay });
          await page.keyboard.press('Enter');
          await page.keyboard.press('Control+s');
          await saved(page);
          expected.set(name, city);
          mine.push(name);
          steps.push(`${who} ${n}: ${name} added in ${city}`);
          await readBack(who, n, 'added', name, city, page);
          counts.added++;
        } catch (failure) {
          stuck.push(`${who}, turn ${n}: ${failure.message.split('\n')[0]}`);
          await page.screenshot({
            path: join(shots, `office-of-three-stuck-${who}-${n}.png`),
          });
          // Back to a sheet at rest: what this turn left unsaved is let go.
          await page.keyboard.press('Escape');
          const discard = page.getByRole('button', {
            name: 'Discard',
            exact: true,
          });
          if (await discard.isVisible()) await discard.click();
        }
      }
    };
    await Promise.all(people.map((p, i) => work(p, 83 + i * 7919)));

    const read = await engine(three.office, 'query_rows', {
      table,
      sort: [],
      offset: 0,
      limit: 100_000,
      find: null,
    });
    const at = (ident) => read.data.columns.indexOf(ident);
    const stored = new Map(read.data.rows.map((r) => [r.values[at(nameField)].value ?? '', r.values[at(cityField)].value ?? '']));
    const wrong = [...expected]
      .filter(([name, city]) => stored.get(name) !== city)
      .map(([name, city]) => `${name} | ${city} → ${stored.get(name) ?? 'missing'}`);
    const extra = [...stored.keys()].filter((name) => !expected.has(name));
    const log = read.data.rows.find((r) => r.values[at(nameField)].value === board)?.values[at(logField)].value ?? '';
    const words = log.split(' ').slice(1);
    const lostWords = logged.filter((word) => !words.includes(word));
    const typed = [...expected.keys()].filter((name) => !name.startsWith('Earlier ')).length;
    console.log(
      `office of three${minutes > 0 ? `, ${minutes} min` : ''}: ${counts.added} added, ${counts.changed} changed, ${counts.deleted} deleted; ` +
        `${typed - wrong.length} of ${typed} new records stored as typed; ${extra.length} stored that nobody typed; ${stuck.length} turns stuck; ` +
        `${late.count} read back late (longest ${late.longest} ms); ${retried.length} turns retried; ` +
        `the shared cell: ${atBoard.saved} saves shown as kept, ${lostWords.length} of them lost, ${atBoard.conflicts} told as conflicts, ` +
        `${atBoard.waited} waits for another's hold, ${atBoard.refused} changes not kept as another held it; it reads "${log}"`,
    );
    for (const line of retried) console.log(line);
    for (const p of people)
      await p.page.screenshot({
        path: join(shots, `office-of-three-${p.who}.png`),
      });
    for (const line of wrong) {
      const name = line.split(' | ')[0];
      console.log(`${line}; its steps: ${steps.filter((step) => step.includes(`: ${name} `)).join('; ')}`);
    }
    assert.deepEqual(lost, []);
    assert.deepEqual(stuck, []);
    assert.deepEqual(wrong, []);
    assert.deepEqual(extra, []);
    assert.deepEqual(lostWords, [], `the shared cell reads "${log}"`);
    assert.equal(words.length, logged.length, `every word in the shared cell was shown as saved once: "${log}"`);
    assert.deepEqual(errors, []);
    for (const p of people) await p.page.close();
  },
);
