// A database whose folder and file name another program made in Latin-1 ("Büro" as the one byte
// 0xFC): a person opens it in the browser's chooser, types records into it with the keyboard, goes
// to another database and back through the list of recent ones, and it is that very file each time.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { isDeepStrictEqual } from 'node:util';
import { closeAll, startBrowser } from '../lib/browser.js';
import { createDatabaseOk, invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { engineCall, makeTable } from '../lib/customers.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? '/tmp', 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let customers = '';

// The page carries a byte that is not UTF-8 as the character U+EF00 plus the byte.
const carried = (/** @type {number} */ byte) => String.fromCharCode(0xef00 + byte);
const folderBytes = () => Buffer.concat([Buffer.from(`${bridge.home}/B`), Buffer.from([0xfc]), Buffer.from('ro')]);
const folderText = () => `${bridge.home}/B${carried(0xfc)}ro`;
const fileName = `Caf${carried(0xe9)}.vlk`;
// What the person reads for them: a byte that is not text shows as U+FFFD.
const readableFolder = () => `${bridge.home}/B\ufffdro`;
const readableFile = 'Caf\ufffd.vlk';

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  bridge = await startLoopbackBridge();
  mkdirSync(folderBytes());
  // Made where the dialog answered, as another program would have left it; then the person goes on
  // in My Database, so the file is closed when they come to it.
  await createDatabaseOk(bridge, { path: `${folderText()}/${fileName}`, displayName: 'Büro' });
  customers = (await makeTable(bridge, 'Customers', ['Name'], ['Ada', 'Bo'])).ident;
  const recent = await invokeOk(bridge, 'recent_databases', {});
  const mine = recent.find((/** @type {{ display_name: string }} */ r) => r.display_name === 'My Database');
  await invokeOk(bridge, 'open_database', { path: mine.path, createAs: null });
  browser = await startBrowser();
});

after(() => closeAll(browser, () => bridge?.stop()));

/** The names in the Latin-1 folder, as the bytes the file system holds. */
function namesInFolder() {
  return readdirSync(folderBytes(), { encoding: 'buffer' })
    .map((name) => name.toString('latin1'))
    .sort();
}

async function customerNames() {
  const page = await engineCall(bridge, 'query_rows', { table: customers, sort: [], offset: 0, limit: 50, find: null });
  return page.data.rows.map((/** @type {{ values: { value: unknown }[] }} */ row) => row.values.map((v) => v.value).find((v) => typeof v === 'string')).sort();
}

test(
  'a database in a folder named in Latin-1 is opened in the chooser, typed into, and found again from the recent list',
  { skip: missing ?? false },
  async () => {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1100, height: 800 });
    await page.goto(bridge.url);
    await page.getByRole('heading', { level: 1 }).first().waitFor();
    await page
      .getByRole('button', { name: /My Database/ })
      .first()
      .click();
    await page.getByRole('heading', { level: 1, name: 'Databases' }).waitFor();

    // The chooser starts where it starts; the person types the folder's place and walks into it.
    const opening = browser.context.waitForEvent('page');
    await page.getByRole('button', { name: 'Open a database…' }).click();
    const chooser = await opening;
    const name = chooser.getByRole('textbox', { name: 'File name' });
    await name.waitFor();
    await name.fill(bridge.home);
    await name.press('Enter');
    await chooser.locator('[data-test="chooser-folder"]').filter({ hasText: bridge.home }).waitFor();
    await chooser.getByRole('button', { name: '📁 B\ufffdro', exact: true }).click();
    await chooser.getByText(readableFolder(), { exact: true }).waitFor();
    await chooser.getByRole('button', { name: readableFile, exact: true }).click();
    assert.equal(await name.inputValue(), readableFile);
    await chooser.screenshot({ path: join(shots, 'chooser-latin1-folder.png') });
    await chooser
      .getByRole('button', { name: 'Open', exact: true })
      .click()
      .catch((error) => {
        if (!chooser.isClosed()) throw error;
      });
    if (!chooser.isClosed()) await chooser.close();

    await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Customers', exact: true }).waitFor();
    const report = await invokeOk(bridge, 'open_report', {});
    assert.equal(report.display_name, 'Büro');
    assert.equal(report.database, `${folderText()}/${fileName}`);

    // Two new records typed into the grid with the keyboard, each saved with Ctrl+S.
    await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Customers', exact: true }).click();
    await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
    await page.getByRole('button', { name: 'Name: Bo' }).click();
    for (const typed of ['Cyd', 'Dee']) {
      await page.keyboard.press('Control+n');
      await page.keyboard.type(typed);
      await page.keyboard.press('Enter');
      await page.keyboard.press('Control+s');
      await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 60_000 });
      await page.getByRole('button', { name: `Name: ${typed}` }).waitFor();
    }
    let names = await customerNames();
    for (let tries = 0; tries < 100 && !isDeepStrictEqual(names, ['Ada', 'Bo', 'Cyd', 'Dee']); tries++) {
      await new Promise((resolve) => setTimeout(resolve, 200));
      names = await customerNames();
    }
    assert.deepEqual(names, ['Ada', 'Bo', 'Cyd', 'Dee']);

    // To My Database and back, both through the list of recent databases.
    await page.getByRole('button', { name: /Büro/ }).first().click();
    await page.getByRole('heading', { level: 1, name: 'Databases' }).waitFor();
    const list = page.locator('[data-test="recent-list"]');
    await list.getByRole('listitem').filter({ hasText: 'My Database' }).getByRole('button', { name: 'Open', exact: true }).click();
    await page
      .getByRole('button', { name: /My Database/ })
      .first()
      .waitFor();
    assert.equal((await invokeOk(bridge, 'open_report', {})).display_name, 'My Database');
    await page
      .getByRole('button', { name: /My Database/ })
      .first()
      .click();
    await page.getByRole('heading', { level: 1, name: 'Databases' }).waitFor();
    const entry = list.getByRole('listitem').filter({ hasText: 'Büro' });
    await entry.getByText(`${readableFolder()}/${readableFile}`, { exact: true }).waitFor();
    await page.screenshot({ path: join(shots, 'recent-latin1-name.png') });
    await entry.getByRole('button', { name: 'Open', exact: true }).click();
    await page.getByRole('button', { name: /Büro/ }).first().waitFor();
    assert.equal((await invokeOk(bridge, 'open_report', {})).database, `${folderText()}/${fileName}`);
    assert.deepEqual(await customerNames(), ['Ada', 'Bo', 'Cyd', 'Dee']);

    // The file lies at the bytes chosen, and no database under a mangled name. Its backups folder
    // beside it reads as text, with U+FFFD for the byte, and holds its snapshots.
    const inFolder = namesInFolder();
    assert.ok(inFolder.includes('Caf\u00e9.vlk'), inFolder.join(', '));
    const mangled = Buffer.from('\ufffd').toString('latin1');
    assert.ok(!inFolder.some((n) => n.includes(mangled) && n.endsWith('.vlk')), inFolder.join(', '));
    const backups = Buffer.concat([folderBytes(), Buffer.from('/Caf\ufffd Backups')]);
    assert.ok(
      readdirSync(backups).some((n) => /^Caf\ufffd-.*\.vlk$/.test(n)),
      readdirSync(backups).join(', '),
    );
    assert.deepEqual(
      readdirSync(bridge.home, { encoding: 'buffer' }).filter((n) => n.includes(Buffer.from('\ufffd'))),
      [],
    );
    await page.close();
  },
);
