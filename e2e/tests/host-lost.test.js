// The served page when the program behind it stops answering: the page says so at once, refuses to
// save with that message, and carries on by itself when the program answers again.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { createDatabaseOk, startLoopbackBridge } from '../lib/loopback.js';
import { engineCall } from '../lib/customers.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
const gone = 'Velkora is not answering';

/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-lost-'));
  browser = await startBrowser();
});

after(() => closeAll(browser, () => folder && rm(folder, { recursive: true, force: true })));

const engine = engineCall;

/** A served program with a database of one table of people, Ann and Bo. */
async function servedPeople(name) {
  const bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, `${name}.vlk`), displayName: name });
  const made = await engine(bridge, 'create_table', { display_name: 'People', fields: [{ display_name: 'Name', field_type: { kind: 'text' } }] });
  const field = made.data.fields[0].ident;
  const put = (value) => ({ edit: 'insert', values: { [field]: { type: 'text', value } } });
  await engine(bridge, 'commit_edit', { table: made.data.ident, edits: ['Ann', 'Bo'].map(put) });
  return { bridge, table: made.data.ident, field };
}

/** The page of a served program showing the People table. */
async function peoplePage(url, errors) {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 900, height: 600 });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'People', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'People' }).waitFor();
  await page.getByRole('button', { name: 'Name: Ann' }).waitFor();
  return page;
}

/** Changes Ann's name in the grid and asks to save it. */
async function renameAnn(page, to) {
  await page.getByRole('button', { name: 'Name: Ann' }).click();
  const box = page.locator('input[aria-label="Name"]').first();
  await box.fill(to);
  await box.press('Enter');
  await page.getByRole('button', { name: 'Save changes' }).click();
}

test('a program that ends: the page says so at once, refuses to save with that message, and names a later run', { skip: missing ?? false }, async () => {
  const errors = [];
  const { bridge } = await servedPeople('Ended');
  let again;
  try {
    const page = await peoplePage(bridge.url, errors);
    const lost = page.locator('[data-test="host-lost"]');
    assert.equal(await lost.count(), 0);

    assert.equal(await bridge.stop(), 0);
    // The end of the news stream tells the page, well before the 5-second news check would.
    await lost.getByText(gone).waitFor({ timeout: 4000 });
    assert.equal(await lost.getByRole('button', { name: 'Try again' }).count(), 1);
    await page.screenshot({ path: join(shots, 'host-lost.png') });

    // An edit cannot be saved, and says why in the same words.
    await renameAnn(page, 'Anna');
    await page.locator('[role="alert"]', { hasText: gone }).nth(1).waitFor();
    assert.equal(await page.getByText('Failed to fetch').count(), 0);

    // A later run on the same address does not know this page's token: the page says to open its address.
    again = await startLoopbackBridge({ args: ['--port', String(bridge.port)] });
    await lost.getByText('Velkora was started again').waitFor({ timeout: 8000 });
    assert.equal(await lost.getByRole('button', { name: 'Try again' }).count(), 0);
    assert.deepEqual(errors, []);
  } finally {
    await again?.stop();
  }
});

test('a program out of reach for a while: the page carries on by itself when it answers, with what changed meanwhile', { skip: missing ?? false }, async () => {
  const errors = [];
  const { bridge, table, field } = await servedPeople('Away');
  try {
    const page = await peoplePage(bridge.url, errors);
    const lost = page.locator('[data-test="host-lost"]');
    // Nothing on the address answers the page, as when the program is not running.
    await page.route('**/invoke/**', (route) => route.abort('connectionrefused'));
    await renameAnn(page, 'Anna');
    await lost.getByText(gone).waitFor();
    await page.locator('[role="alert"]', { hasText: gone }).nth(1).waitFor();

    // Meanwhile another desk changes Bo; then the program answers again.
    const rows = await engine(bridge, 'query_rows', { table, sort: [], offset: 0, limit: 50, find: null });
    const column = rows.data.columns.indexOf(field);
    const bo = rows.data.rows.find((row) => row.values[column].value === 'Bo');
    await engine(bridge, 'commit_edit', {
      table,
      edits: [{ edit: 'update', id: bo.id, version: bo.version, values: { [field]: { type: 'text', value: 'Bodil' } } }],
    });
    await page.unroute('**/invoke/**');

    await lost.waitFor({ state: 'detached', timeout: 8000 });
    await page.getByRole('button', { name: 'Name: Bodil' }).waitFor();
    // The unsaved edit was kept and now saves.
    await page.getByRole('button', { name: 'Save changes' }).click();
    await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
    const after = await engine(bridge, 'query_rows', { table, sort: [], offset: 0, limit: 50, find: null });
    assert.deepEqual(after.data.rows.map((row) => row.values[column].value).sort(), ['Anna', 'Bodil']);
    assert.deepEqual(errors, []);
  } finally {
    await bridge.stop();
  }
});
