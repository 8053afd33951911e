// Numbers and dates each follow their own regional setting: a person who wants English dates and German
// numbers (LANG German, LC_TIME English) types amounts the German way and reads dates the English way. And a
// moment stored in UTC is shown in the zone of the computer that shows it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, openAppPage, startBrowser } from '../lib/browser.js';
import { engineCall } from '../lib/customers.js';
import { createDatabaseOk, invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';
import { typeInto } from '../lib/cells.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
const zone = 'America/New_York';
// The browser, the program and this file all keep their clocks in New York.
process.env.TZ = zone;
// Only the variables named decide: none set where the tests run leaks in.
const unset = { LC_ALL: '', LC_NUMERIC: '', LC_MONETARY: '', LC_TIME: '' };

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let germanNumbers;
/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let american;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-region-apart-'));
  germanNumbers = await startLoopbackBridge({ env: { ...unset, LANG: 'de_DE.UTF-8', LC_TIME: 'en_GB.UTF-8' } });
  american = await startLoopbackBridge({ env: { ...unset, LANG: 'en_US.UTF-8' } });
  browser = await startBrowser();
});

after(() =>
  closeAll(
    browser,
    () => germanNumbers?.stop(),
    () => american?.stop(),
    () => folder && rm(folder, { recursive: true, force: true }),
  ),
);

/** The stored records of a table as arrays of the given columns, in the order they were made. */
function stored(path, table, columns) {
  const sql = `SELECT json_array(${columns.map((c) => `"${c}"`).join(', ')}) FROM "${table.ident}" ORDER BY "_id"`;
  return execFileSync('sqlite3', [path, sql], { encoding: 'utf8' })
    .split('\n')
    .filter((line) => line !== '')
    .map((line) => JSON.parse(line));
}

test(
  'with German numbers and English dates, "1,500" is one and a half and "12,50" an amount, and dates read in English',
  { skip: missing ?? false },
  async () => {
    assert.deepEqual(await invokeOk(germanNumbers, 'regional_locales', {}), { numbers: 'de-DE', money: 'de-DE', times: 'en-GB' });
    const path = join(folder, 'Laden.vlk');
    await createDatabaseOk(germanNumbers, { path, displayName: 'Laden' });
    const made = await engineCall(germanNumbers, 'create_table', {
      display_name: 'Mengen',
      fields: [
        { display_name: 'Artikel', field_type: { kind: 'text' } },
        { display_name: 'Betrag', field_type: { kind: 'decimal', scale: 2 } },
        { display_name: 'Kurs', field_type: { kind: 'decimal', scale: 4, currency: { symbol: '€', after: true, places: 2, brackets: false } } },
        { display_name: 'Menge', field_type: { kind: 'number' } },
        { display_name: 'Stück', field_type: { kind: 'integer' } },
        { display_name: 'Geliefert', field_type: { kind: 'date' } },
      ],
    });
    assert.equal(made.response, 'table', JSON.stringify(made));
    const table = made.data;
    const idents = table.fields.map((/** @type {any} */ f) => f.ident);
    await servePageFolder(browser.context, germanNumbers.origin);
    const errors = [];
    const page = await openAppPage(browser, germanNumbers, { width: 1300, height: 700, errors });
    await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Mengen', exact: true }).click();
    await page.getByRole('heading', { level: 1, name: 'Mengen' }).waitFor();
    const told = page.getByRole('alert');
    // Each row is typed as a German office writes it; what the region reads otherwise is told and typed again.
    const rows = [
      {
        Artikel: 'Tee',
        Betrag: ['1,500', 'Too many decimal places: this field keeps 2.', '1,50'],
        Kurs: ['1,500'],
        Menge: ['1,500'],
        Stück: ['1,500', 'Whole numbers only, like 42.', '1.500'],
        Geliefert: ['16/05/2024'],
      },
      {
        Artikel: 'Kaffee',
        Betrag: ['12,50'],
        Kurs: ['12,50'],
        Menge: ['12,50'],
        Stück: ['12,50', 'Whole numbers only, like 42.', '12'],
        Geliefert: ['03/11/2024'],
      },
    ];
    for (const { Artikel, ...fields } of rows) {
      await page.keyboard.press('Control+n');
      await page.locator('[data-grid-sheet] input[aria-label="Artikel"]').waitFor();
      const draft = page.locator('[data-grid-sheet] [role="row"]').last();
      await typeInto(draft, 'Artikel', Artikel);
      for (const [field, [typed, refused, again]] of Object.entries(fields)) {
        await typeInto(draft, field, typed);
        if (!refused || !again) continue;
        await told.filter({ hasText: refused }).waitFor();
        await typeInto(draft, field, again);
      }
      await page.keyboard.press('Control+s');
      await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
      await page.getByRole('button', { name: `Artikel: ${Artikel}`, exact: true }).waitFor();
    }
    // Stored: amounts in hundredths, rates in ten-thousandths.
    assert.deepEqual(stored(path, table, idents), [
      ['Tee', 150, 15000, 1.5, 1500, '2024-05-16'],
      ['Kaffee', 1250, 125000, 12.5, 12, '2024-11-03'],
    ]);
    await page.getByRole('button', { name: 'Betrag: 12,50' }).waitFor();
    await page.getByRole('button', { name: 'Kurs: 1,50 €' }).waitFor();
    await page.getByRole('button', { name: 'Stück: 1.500' }).waitFor();
    await page.getByRole('button', { name: 'Geliefert: 16 May 2024' }).waitFor();
    await page.getByRole('button', { name: 'Geliefert: 3 Nov 2024' }).waitFor();
    await page.screenshot({ path: join(shots, 'region-apart-numbers.png') });
    await page.close();
    assert.deepEqual(errors, []);
  },
);

test('in New York the form tells when a record was added in New York time', { skip: missing ?? false }, async () => {
  const path = join(folder, 'Shop.vlk');
  await createDatabaseOk(american, { path, displayName: 'Shop' });
  const made = await engineCall(american, 'create_table', { display_name: 'Orders', fields: [{ display_name: 'Item', field_type: { kind: 'text' } }] });
  assert.equal(made.response, 'table', JSON.stringify(made));
  const [item] = made.data.fields.map((/** @type {any} */ f) => f.ident);
  const put = await engineCall(american, 'commit_edit', {
    table: made.data.ident,
    edits: [{ edit: 'insert', values: { [item]: { type: 'text', value: 'Tea' } } }],
  });
  assert.equal(put.response, 'committed', JSON.stringify(put));
  const [[createdAt]] = stored(path, made.data, ['_created_at']);
  const moment = new Date(`${createdAt.replace(' ', 'T')}Z`);
  const clock = (/** @type {string} */ timeZone) => new Intl.DateTimeFormat('en-US', { hour: '2-digit', minute: '2-digit', timeZone }).format(moment);

  await servePageFolder(browser.context, american.origin);
  const errors = [];
  const page = await openAppPage(browser, american, { width: 1100, height: 700, errors });
  assert.equal(await page.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone), zone);
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Orders', exact: true }).click();
  await page.getByRole('button', { name: 'Item: Tea', exact: true }).waitFor();
  await page.locator('[data-shown-as]').selectOption('form');
  const line = (await page.locator('[data-form-view] [data-audit]').innerText()).replace(/\s/gu, ' ');
  assert.match(line, /^Added by /);
  assert.ok(line.includes(clock(zone)), `${line} tells ${clock(zone)}`);
  assert.ok(!line.includes(clock('UTC')), `${line} does not tell the UTC ${clock('UTC')}`);
  await page.screenshot({ path: join(shots, 'region-apart-new-york.png') });
  await page.close();
  assert.deepEqual(errors, []);
});
