// Column widths of a grid of the person's own design: the widths the grid keeps show in Browse, a person's own
// widths stay on their computer until they keep them for everybody, and then another computer sees them too.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, openAppPage, startBrowser } from '../lib/browser.js';
import { createDatabaseOk, startLoopbackBridge } from '../lib/loopback.js';
import { engineCall } from '../lib/customers.js';
import { servesPage } from '../lib/server.js';
import { servePageFolder } from '../lib/page-folder.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let elsewhere;
let folder = '';
/** @type {{ ident: string, fields: string[] }} */ let people;

const engine = (command, args) => engineCall(bridge, command, args);

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-widths-'));
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, 'Club.vlk'), displayName: 'Club' });
  const made = await engine('create_table', {
    display_name: 'People',
    fields: ['Name', 'Town'].map((display_name) => ({ display_name, field_type: { kind: 'text' } })),
  });
  people = { ident: made.data.ident, fields: made.data.fields.map((f) => f.ident) };
  const [name, town] = people.fields;
  const put = (n, t) => ({ edit: 'insert', values: { [name]: { type: 'text', value: n }, [town]: { type: 'text', value: t } } });
  await engine('commit_edit', { table: people.ident, edits: [put('Ann', 'Aix'), put('Bo', 'Bonn')] });
  const saved = await engine('save_grid', {
    table: people.ident,
    grid: { name: 'Wide names', columns: [{ field: name, width: 400 }, { field: town }] },
    rename_from: null,
  });
  assert.equal(saved.response, 'grid', JSON.stringify(saved));
  browser = await startBrowser();
  elsewhere = await startBrowser();
  await servePageFolder(browser.context, bridge.origin);
  await servePageFolder(elsewhere.context, bridge.origin);
});

after(() =>
  closeAll(
    browser,
    () => closeAll(elsewhere),
    () => bridge?.stop(),
    () => folder && rm(folder, { recursive: true, force: true }),
  ),
);

/** Opens People in Browse shown through the grid "Wide names". */
async function wideNames(on) {
  const page = await openAppPage(on, bridge, { width: 1100, height: 600 });
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'People', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'People' }).waitFor();
  const shownAs = page.locator('[data-shown-as]');
  await shownAs.locator('option', { hasText: 'Wide names' }).waitFor({ state: 'attached' });
  await shownAs.selectOption({ label: 'Wide names' });
  await page.getByRole('button', { name: 'Name: Ann' }).waitFor();
  return page;
}

const widthOf = async (page, field) => Math.round((await page.getByRole('columnheader', { name: new RegExp(field) }).boundingBox()).width);

async function keptTownWidth() {
  const grids = await engine('list_grids', { table: people.ident });
  return grids.data.find((g) => g.grid.name === 'Wide names').grid.columns.find((c) => c.field === people.fields[1]).width ?? null;
}

test(
  "a grid's kept widths hold in Browse, and a person's own widths, once kept for everybody, show on another computer",
  { skip: missing ?? false },
  async () => {
    const page = await wideNames(browser);
    assert.equal(await widthOf(page, 'Name'), 400);
    const town = await widthOf(page, 'Town');
    const bar = page.getByRole('group', { name: 'You changed the column widths on this computer only.' });
    assert.equal(await bar.count(), 0);

    // Widened twice from the keyboard, on this computer only.
    await page.getByRole('columnheader', { name: /Town/ }).getByRole('button').first().focus();
    await page.keyboard.press('Shift+ArrowRight');
    await page.keyboard.press('Shift+ArrowRight');
    assert.equal(await widthOf(page, 'Town'), town + 32);
    await bar.waitFor();
    assert.equal(await keptTownWidth(), null);
    await page.screenshot({ path: join(shots, 'grid-widths-here.png') });

    await bar.getByRole('button', { name: 'Keep these widths for everybody' }).click();
    await page.getByText('The column widths are kept in “Wide names” for everybody.').waitFor();
    assert.equal(await keptTownWidth(), town + 32);
    assert.equal(await widthOf(page, 'Town'), town + 32);

    const second = await wideNames(elsewhere);
    assert.equal(await widthOf(second, 'Name'), 400);
    assert.equal(await widthOf(second, 'Town'), town + 32);
    await second.screenshot({ path: join(shots, 'grid-widths-elsewhere.png') });
    await second.close();
    await page.close();
  },
);

test('a column without a width of its own fits what it shows, and a width of its own brings the filling column', { skip: missing ?? false }, async () => {
  const page = await openAppPage(browser, bridge, { width: 1100, height: 600 });
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'People', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'People' }).waitFor();
  await page.getByRole('button', { name: 'Name: Ann' }).waitFor();
  // "Town", "Aix" and "Bonn" need far less than a text column is given before anything is drawn.
  await page.waitForFunction(() => {
    const heading = [...document.querySelectorAll('[role="columnheader"]')].find((h) => h.textContent?.includes('Town'));
    return heading && heading.getBoundingClientRect().width < 150;
  });
  assert.ok((await widthOf(page, 'Town')) >= 64);
  assert.equal(await page.locator('[data-grid-filler]').count(), 0);
  const sheet = page.locator('[data-grid-sheet]');
  const header = sheet.locator('[role="row"][aria-rowindex="1"]');
  assert.ok((await header.boundingBox()).width < (await sheet.boundingBox()).width);

  // A width set by hand: the rows now reach across the sheet, the filling column taking the rest.
  await page.getByRole('columnheader', { name: /Town/ }).getByRole('button').first().press('Shift+ArrowRight');
  await sheet.locator('[data-grid-filler]').first().waitFor();
  const across = await sheet.evaluate((el) => el.clientWidth);
  assert.ok((await header.boundingBox()).width >= across - 1, `${(await header.boundingBox()).width} < ${across}`);
  await page.screenshot({ path: join(shots, 'grid-widths-filler.png') });
  await page.close();
});
