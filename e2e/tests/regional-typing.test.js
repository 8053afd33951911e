// Amounts, whole numbers, times and dates typed as two regions that differ in their marks write them, on a
// computer set to each: India's lakhs and its 12-hour clock, Switzerland's apostrophes typed plain and curly.
// What the page then shows of each value is typed back into a new record and stores the same value, and a
// form of another region is refused with an example in the region's own marks.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { closeAll, openAppPage, startBrowser } from '../lib/browser.js';
import { typeInto } from '../lib/cells.js';
import { engineCall } from '../lib/customers.js';
import { createDatabaseOk, invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const fields = ['Artikel', 'Betrag', 'Menge', 'Zeit', 'Tag'];

/**
 * The regions, each with a record typed in its own forms and the columns it is stored as (an amount in
 * hundredths), and a form of another region with the words it is refused in.
 * @type {{ posix: string, tag: string, typed: string[], stored: unknown[], foreign: [string, string, RegExp] }[]}
 */
const regions = [
  {
    posix: 'en_IN.UTF-8',
    tag: 'en-IN',
    typed: ['Lakh', '-1,00,000.50', '1,00,000', '2:30 PM', '29.2.2024'],
    stored: ['Lakh', -10000050, 100000, '14:30:00', '2024-02-29'],
    foreign: ['Zeit', '14h30', /Times are written like 02:30 [pP][mM]\./],
  },
  {
    posix: 'de_CH.UTF-8',
    tag: 'de-CH',
    typed: ['Apostroph', "1'234.50", '1’234’567', '14:30', '2024/2/29'],
    stored: ['Apostroph', 123450, 1234567, '14:30:00', '2024-02-29'],
    foreign: ['Betrag', '12,50', /An exact amount only, like 12\.50\./],
  },
];

for (const region of regions) {
  test(`typed in ${region.tag}: the region's own forms read, and what the page shows reads back`, { skip: missing ?? false }, async (t) => {
    const folder = await mkdtemp(join(tmpdir(), 'velk-regional-typing-'));
    const path = join(folder, 'Laden.vlk');
    const bridge = await startLoopbackBridge({ env: { LC_ALL: region.posix, LANG: region.posix } });
    /** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
    t.after(() =>
      closeAll(
        browser,
        () => bridge.stop(),
        () => rm(folder, { recursive: true, force: true }),
      ),
    );
    assert.deepEqual(await invokeOk(bridge, 'regional_locales', {}), { numbers: region.tag, money: region.tag, times: region.tag });
    await createDatabaseOk(bridge, { path, displayName: 'Laden' });
    const made = await engineCall(bridge, 'create_table', {
      display_name: 'Posten',
      fields: [
        { display_name: 'Artikel', field_type: { kind: 'text' } },
        { display_name: 'Betrag', field_type: { kind: 'decimal', scale: 2 } },
        { display_name: 'Menge', field_type: { kind: 'integer' } },
        { display_name: 'Zeit', field_type: { kind: 'time' } },
        { display_name: 'Tag', field_type: { kind: 'date' } },
      ],
    });
    assert.equal(made.response, 'table', JSON.stringify(made));
    const columns = made.data.fields.map((/** @type {any} */ f) => `"${f.ident}"`).join(', ');
    const stored = () =>
      execFileSync('sqlite3', [path, `SELECT json_array(${columns}) FROM "${made.data.ident}" ORDER BY "_id"`], { encoding: 'utf8' })
        .split('\n')
        .filter((line) => line !== '')
        .map((line) => JSON.parse(line));

    browser = await startBrowser();
    await servePageFolder(browser.context, bridge.origin);
    const errors = [];
    const page = await openAppPage(browser, bridge, { width: 1300, height: 700, errors });
    await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Posten', exact: true }).click();
    await page.getByRole('heading', { level: 1, name: 'Posten' }).waitFor();

    /** Types a new record's fields, one box after another, and saves it. */
    const typeRecord = async (/** @type {string[]} */ texts) => {
      await page.keyboard.press('Control+n');
      await page.locator('[data-grid-sheet] input[aria-label="Artikel"]').waitFor();
      const draft = page.locator('[data-grid-sheet] [role="row"]').last();
      for (const [i, text] of texts.entries()) await typeInto(draft, fields[i], text, 'Tab');
      await page.keyboard.press('Control+s');
      await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
      await page.getByRole('button', { name: `Artikel: ${texts[0]}`, exact: true }).waitFor();
    };

    await typeRecord(region.typed);
    assert.deepEqual(stored(), [region.stored]);

    // What the grid shows of the record, typed back as it is written there.
    const shown = [];
    for (const field of fields.slice(1)) {
      const label = await page
        .getByRole('button', { name: new RegExp(`^${field}: `) })
        .first()
        .getAttribute('aria-label');
      shown.push(String(label).slice(field.length + 2));
    }
    await typeRecord(['Wieder', ...shown]);
    assert.deepEqual(stored(), [region.stored, ['Wieder', ...region.stored.slice(1)]], `typed back: ${JSON.stringify(shown)}`);

    // Another region's form is refused, with the example written as this region writes it.
    const [field, text, told] = region.foreign;
    await page.keyboard.press('Control+n');
    await page.locator('[data-grid-sheet] input[aria-label="Artikel"]').waitFor();
    const draft = page.locator('[data-grid-sheet] [role="row"]').last();
    await typeInto(draft, field, text);
    await page.getByRole('alert').filter({ hasText: told }).waitFor();
    await page.keyboard.press('Escape');
    await page.close();
    assert.deepEqual(errors, []);
  });
}
