// Files chosen in the browser through the loopback bridge's own file chooser, in a start as `./run --serve`
// makes it: no test route, no file grant for a script of the page, and a person's choices saved where chosen.
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { invokeOk, startLoopbackBridge } from '../lib/loopback.js';
import { makeTable } from '../lib/customers.js';

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>>} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>>} */ let browser;

before(async () => {
  bridge = await startLoopbackBridge({ forTests: false });
  browser = await startBrowser();
});

after(() =>
  closeAll(browser, async () => {
    if (bridge) assert.equal(await bridge.stop(), 0, 'velkora --serve ends cleanly on SIGTERM');
  }),
);

/** @param {{ path: string, headers?: Record<string, string>, body?: string }} r */
function post({ path, headers = {}, body = '' }) {
  return new Promise((resolve, reject) => {
    const sized = { 'content-length': String(Buffer.byteLength(body)), ...headers };
    const req = request({ host: '127.0.0.1', port: bridge.port, method: 'POST', path, headers: sized }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', reject);
    req.end(body);
  });
}

/** @param {import('playwright-core').Page} page */
async function openPage(page) {
  await page.goto(bridge.url);
  await page.getByRole('heading', { level: 1 }).first().waitFor();
}

test('an ordinary start has no test route for dialog answers', async () => {
  const body = JSON.stringify([join(bridge.home, 'any.csv')]);
  assert.equal(await post({ path: '/test/dialog-answers', headers: { authorization: `Bearer ${bridge.token}` }, body }), 404);
  assert.equal(await post({ path: '/test/dialog-answers', body }), 404);
  assert.equal(await post({ path: '/test/dialog-answers', headers: { host: 'evil.example' }, body }), 403);
});

test('a script of the served page gets no file grant without the person choosing in the chooser', async () => {
  const page = await browser.context.newPage();
  await openPage(page);
  const target = join(bridge.home, 'taken.csv');
  const seen = await page.evaluate(
    async ({ target, folder }) => {
      const token = new URLSearchParams(location.search).get('token');
      const auth = { authorization: `Bearer ${token}` };
      const call = async (/** @type {string} */ name, /** @type {unknown} */ args) => {
        const res = await fetch(`/invoke/${name}`, { method: 'POST', headers: auth, body: JSON.stringify(args) });
        return { status: res.status, value: await res.json() };
      };
      const queued = (await fetch('/test/dialog-answers', { method: 'POST', headers: auth, body: JSON.stringify([target]) })).status;
      // The stream is open before the chooser is asked for, so its address cannot pass unseen.
      const events = new EventSource(`/events?token=${token}`);
      await new Promise((resolve) => events.addEventListener('open', resolve, { once: true }));
      const address = new Promise((resolve, reject) => {
        const late = setTimeout(() => reject(new Error("the chooser's address never came")), 30_000);
        events.addEventListener('chooser', (e) => {
          if (e.data) {
            clearTimeout(late);
            events.close();
            resolve(e.data);
          }
        });
      });
      const choosing = call('choose_export_file', { suggested: 'taken.csv' });
      const chooser = new URL(await address);
      const choice = JSON.stringify({ nonce: chooser.searchParams.get('nonce'), folder, name: 'taken.csv' });
      const attempts = [];
      for (const init of [
        { method: 'POST', headers: { 'content-type': 'application/json' }, body: choice },
        { method: 'POST', mode: /** @type {RequestMode} */ ('no-cors'), body: choice },
      ]) {
        try {
          attempts.push((await fetch(`${chooser.origin}/choose`, init)).status);
        } catch {
          attempts.push('refused by the browser');
        }
      }
      let listing;
      try {
        listing = (await fetch(`${chooser.origin}/folder?nonce=${chooser.searchParams.get('nonce')}&folder=${folder}`)).status;
      } catch {
        listing = 'refused by the browser';
      }
      const written = await call('write_text_file', { path: target, text: 'taken' });
      await fetch('/chooser/cancel', { method: 'POST', headers: auth });
      return { queued, attempts, listing, written, chosen: await choosing, after: await call('write_text_file', { path: target, text: 'taken' }) };
    },
    { target, folder: bridge.home },
  );
  assert.equal(seen.queued, 404);
  // Sent from the page's origin, a choice is refused (the answer is unreadable to the page, and a
  // request the browser sends blind is refused by the chooser all the same).
  assert.equal(seen.attempts[0], 'refused by the browser');
  // A blind request is either not sent at all (the page's own policy allows no other origin) or
  // answered opaquely; the chooser takes no choice from it either way, as the checks below show.
  assert.ok(seen.attempts[1] === 0 || seen.attempts[1] === 'refused by the browser', String(seen.attempts[1]));
  assert.equal(seen.listing, 'refused by the browser');
  const refusal = { status: 400, value: `${target} was not chosen in a file dialog, so it is not written or read` };
  assert.deepEqual(seen.written, refusal);
  assert.deepEqual(seen.chosen, { status: 200, value: null });
  assert.deepEqual(seen.after, refusal);
  assert.equal(existsSync(target), false);
  for (const other of browser.context.pages()) if (other !== page) await other.close();
  await page.close();
});

/** Waits for the chooser's window, then saves under the name it proposes. */
async function saveInChooser(expectedName) {
  const chooser = await browser.context.waitForEvent('page');
  const name = chooser.getByRole('textbox', { name: 'File name' });
  await name.waitFor();
  assert.equal(await name.inputValue(), expectedName);
  // The folder is named once its listing has come.
  await chooser.locator('[data-test="chooser-folder"]').filter({ hasText: /./ }).waitFor();
  const folder = (await chooser.locator('[data-test="chooser-folder"]').textContent()) ?? '';
  const closed = chooser.waitForEvent('close');
  await chooser.getByRole('button', { name: 'Save', exact: true }).click();
  // The chooser closes itself; where the browser keeps it open, it says what was chosen.
  await Promise.race([closed, chooser.getByRole('status').waitFor()]);
  if (!chooser.isClosed()) await chooser.close();
  return folder;
}

test('a person makes "Office" and exports a table to files chosen in the chooser', async () => {
  const page = await browser.context.newPage();
  await openPage(page);
  await page
    .getByRole('button', { name: /My Database/ })
    .first()
    .click();
  await page.getByRole('heading', { level: 1, name: 'Databases' }).waitFor();
  await page.getByRole('textbox', { name: 'Name' }).fill('Office');
  const saving = saveInChooser('Office.vlk');
  await page.getByRole('button', { name: 'Choose where to keep it…' }).click();
  const folder = await saving;
  await page.getByRole('heading', { level: 1, name: 'Schema' }).waitFor();
  assert.equal(await page.title(), 'Velkora | Office | SCHEMA Schema');
  const report = await invokeOk(bridge, 'open_report', {});
  assert.equal(report.display_name, 'Office');
  assert.equal(report.database, join(folder, 'Office.vlk'));
  assert.ok(existsSync(report.database));

  await makeTable(bridge, 'Customers', ['Name'], ['Ada', 'Bergen, Bo']);

  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Customers', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
  await page.getByRole('button', { name: /^More/ }).click();
  const exporting = saveInChooser('Customers.csv');
  await page.getByRole('group', { name: 'More' }).getByRole('button', { name: 'Export…' }).click();
  const exportFolder = await exporting;
  await page.getByText('Exported 2 records').waitFor();
  const csv = await readFile(join(exportFolder, 'Customers.csv'), 'utf8');
  assert.deepEqual(csv.trim().split(/\r?\n/), ['Name', 'Ada', '"Bergen, Bo"']);
  await page.close();
});

test('a path typed on Import is confirmed by choosing it in the chooser, then read', async () => {
  const typed = join(bridge.home, 'typed-orders.csv');
  await writeFile(typed, 'Item\nTea\nCoffee\n');
  const page = await browser.context.newPage();
  await openPage(page);
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Import', exact: true }).click();
  const wizard = page.locator('[data-test="import-wizard"]');
  await wizard.locator('[data-test="import-typed"]').fill(typed);
  const confirming = browser.context.waitForEvent('page');
  await wizard.getByRole('button', { name: 'Open', exact: true }).click();
  const chooser = await confirming;
  const name = chooser.getByRole('textbox', { name: 'File name' });
  await name.waitFor();
  assert.equal(await name.inputValue(), 'typed-orders.csv');
  await chooser.locator('[data-test="chooser-folder"]').filter({ hasText: bridge.home }).waitFor();
  assert.equal(await chooser.locator('[data-test="chooser-folder"]').textContent(), bridge.home);
  await chooser.getByRole('button', { name: 'Open', exact: true }).click();
  await wizard.locator('[data-test="import-rows"]', { hasText: '2 records, 1 columns' }).waitFor();
  if (!chooser.isClosed()) await chooser.close();
  await page.close();
});

test('the chooser walks up from the home into another folder, takes a typed path, and grants only the file picked', async () => {
  const away = await mkdtemp(join(tmpdir(), 'velk-chooser-away-'));
  try {
    await mkdir(join(away, 'Branch'));
    await writeFile(join(away, 'Branch', 'orders.csv'), 'Item\nTea\nCoffee\nCocoa\n');
    await writeFile(join(away, 'Branch', 'other.csv'), 'Item\nKept\n');
    await writeFile(join(away, 'prices.csv'), 'Item,Price\nTea,2.50\n');
    const page = await browser.context.newPage();
    await openPage(page);
    await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Import', exact: true }).click();
    const wizard = page.locator('[data-test="import-wizard"]');
    const choose = async () => {
      const opening = browser.context.waitForEvent('page');
      await wizard.getByRole('button', { name: 'Choose a file…' }).click();
      const chooser = await opening;
      await chooser.getByRole('textbox', { name: 'File name' }).waitFor();
      return chooser;
    };

    // Up from the home, into a folder beside it, and a file picked from the list.
    let chooser = await choose();
    const where = chooser.locator('[data-test="chooser-folder"]');
    // The folder is named once its listing has come, which a loaded machine may take a moment for.
    await where.filter({ hasText: bridge.home }).waitFor();
    assert.equal(await where.textContent(), bridge.home);
    await chooser.getByRole('button', { name: 'Up', exact: true }).click();
    await chooser.getByText(dirname(bridge.home), { exact: true }).waitFor();
    await chooser.getByRole('button', { name: `📁 ${away.split('/').pop()}` }).click();
    await chooser.getByText(away, { exact: true }).waitFor();
    await chooser.getByRole('button', { name: '📁 Branch' }).click();
    await chooser.getByText(join(away, 'Branch'), { exact: true }).waitFor();
    await chooser.getByRole('button', { name: 'orders.csv', exact: true }).click();
    await chooser
      .getByRole('button', { name: 'Open', exact: true })
      .click()
      .catch((error) => {
        if (!chooser.isClosed()) throw error;
      });
    await wizard.locator('[data-test="import-rows"]', { hasText: '3 records, 1 columns' }).waitFor();
    if (!chooser.isClosed()) await chooser.close();

    // Typed: a folder and a file that are not there, then a folder (the chooser goes there), then a file's full path.
    await wizard.locator('[data-test="import-choose-another"]').click();
    chooser = await choose();
    const name = chooser.getByRole('textbox', { name: 'File name' });
    await name.fill(join(away, 'Gone', 'orders.csv'));
    await name.press('Enter');
    await chooser
      .getByRole('alert')
      .filter({ hasText: `There is no folder ${join(away, 'Gone')}.` })
      .waitFor();
    await name.fill(join(away, 'gone.csv'));
    await name.press('Enter');
    await chooser
      .getByRole('alert')
      .filter({ hasText: `There is no file ${join(away, 'gone.csv')}.` })
      .waitFor();
    await name.fill(join(away, 'Branch'));
    await name.press('Enter');
    await chooser.getByText(join(away, 'Branch'), { exact: true }).waitFor();
    assert.equal(await chooser.locator('[data-test="chooser-folder"]').textContent(), join(away, 'Branch'));
    assert.equal(await name.inputValue(), '');
    assert.ok(await chooser.getByRole('button', { name: 'other.csv', exact: true }).isVisible());
    await name.fill(join(away, 'prices.csv'));
    // Enter opens the file and the chooser closes itself, which may be before the key's press is over.
    await name.press('Enter').catch((error) => {
      if (!chooser.isClosed()) throw error;
    });
    await wizard.locator('[data-test="import-rows"]', { hasText: '1 record, 2 columns' }).waitFor();
    if (!chooser.isClosed()) await chooser.close();

    // The files walked past were listed by name, never granted: the program still refuses to read them.
    const other = join(away, 'Branch', 'other.csv');
    const refused = await page.evaluate(async (path) => {
      const token = new URLSearchParams(location.search).get('token');
      const res = await fetch('/invoke/read_text_file', { method: 'POST', headers: { authorization: `Bearer ${token}` }, body: JSON.stringify({ path }) });
      return { status: res.status, value: await res.json() };
    }, other);
    assert.deepEqual(refused, { status: 400, value: `${other} was not chosen in a file dialog, so it is not written or read` });
    await page.close();
  } finally {
    await rm(away, { recursive: true, force: true });
  }
});
