// The page with no back end at all: the plain page on its in-page engine, and the demo gallery's
// states, served as built files by a static server.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { serveFolder } from '../lib/static-server.js';
import { startLoopbackBridge } from '../lib/loopback.js';
import { servesPage } from '../lib/server.js';

const pageDir = process.env.VELK_PAGE_DIR;
const shots = join(process.env.VELK_BUILD_DIR ?? '/tmp', 'screenshots', 'gallery');

/** @type {Awaited<ReturnType<typeof startBrowser>>} */ let browser;
/** @type {Awaited<ReturnType<typeof serveFolder>>} */ let server;

before(async () => {
  assert.ok(pageDir, 'VELK_PAGE_DIR names the built page');
  await mkdir(shots, { recursive: true });
  server = await serveFolder(pageDir);
  browser = await startBrowser();
});

after(() => closeAll(browser, () => server?.close()));

async function open(address) {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(server.url + address);
  await page.getByRole('navigation', { name: 'Side panel' }).waitFor();
  return { page, errors };
}

const panel = (page) => page.getByRole('navigation', { name: 'Side panel' });
const customerCell = (page, name) => page.getByRole('button', { name: `Name: ${name}`, exact: true });

test('the plain page with no back end shows the bookshop and its three tables', async () => {
  const { page, errors } = await open('');
  for (const table of ['Customers', 'Invoice Lines', 'Invoices']) {
    await panel(page).getByRole('button', { name: table, exact: true }).waitFor();
  }
  await customerCell(page, 'Ada Ashworth').waitFor();
  await page.screenshot({ path: join(shots, 'plain-page.png') });
  assert.deepEqual(errors, []);
  await page.close();
});

test('a record link followed in the plain page lands on its record', async () => {
  const { page, errors } = await open('');
  await customerCell(page, 'Ada Ashworth').waitFor();
  // The bookshop's database id is fixed; invoice 15 is not the first.
  const link = 'velk://record/5e1c0ffee0ddba11cafe0123456789ab/invoices/15?db=Bookshop&table=Invoices';
  await page.evaluate((l) => globalThis.__velkFollow(l), link);
  await page.getByRole('heading', { level: 1, name: 'Invoices' }).waitFor();
  await page.locator('[data-shown-as]').selectOption('form');
  await page.locator('[data-form-view] [data-form-position]', { hasText: /^Record 15 of / }).waitFor();
  // The same link again is followed again: what was taken is gone from the queue, nothing waits twice.
  await page.locator('[data-shown-as]').selectOption({ label: 'The grid' });
  await panel(page).getByRole('button', { name: 'Customers', exact: true }).click();
  await customerCell(page, 'Ada Ashworth').waitFor();
  await page.evaluate((l) => globalThis.__velkFollow(l), link);
  await page.getByRole('heading', { level: 1, name: 'Invoices' }).waitFor();
  assert.deepEqual(errors, []);
  await page.close();
});

test('a person with read rights only is refused a schema change, with the reason', async () => {
  const { page, errors } = await open('demo.html?state=readonly');
  await panel(page).getByRole('button', { name: 'New table…' }).click();
  await page.getByRole('textbox', { name: 'Table name' }).fill('Suppliers');
  await page.getByPlaceholder('Field name').first().fill('Name');
  await page.getByRole('button', { name: 'Create table' }).click();
  await page
    .getByText(/change the database schema/)
    .first()
    .waitFor();
  await page.screenshot({ path: join(shots, 'readonly-refused.png') });
  assert.deepEqual(errors, []);
  await page.close();
});

test('in "closed" a colleague closes the database after 6 s and edits wait until it reopens', async () => {
  const { page, errors } = await open('demo.html?state=closed');
  const strip = page.getByText('Bram Bellweather has closed the database for maintenance.', { exact: false });
  await strip.waitFor({ timeout: 15_000 });
  await page.screenshot({ path: join(shots, 'closed.png') });
  await customerCell(page, 'Bram Bellweather').click();
  await page.keyboard.type('Bram B.');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+s');
  await page
    .getByText(/closed for maintenance by Bram Bellweather/)
    .first()
    .waitFor();
  await strip.waitFor({ state: 'detached', timeout: 30_000 });
  assert.deepEqual(errors, []);
  await page.close();
});

test('in "news" the renamed customer appears after 4 s; switching to the bookshop first leaves it unchanged', async () => {
  const { page, errors } = await open('demo.html?state=news');
  await customerCell(page, 'Ada Ashworth-Lane').waitFor({ timeout: 15_000 });
  await page.screenshot({ path: join(shots, 'news-renamed.png') });
  await page.close();

  const second = await open('demo.html?state=news');
  await second.page.locator('#frame button[data-state="bookshop"]').click();
  await customerCell(second.page, 'Ada Ashworth').waitFor();
  await second.page.waitForTimeout(6000);
  assert.equal(await customerCell(second.page, 'Ada Ashworth-Lane').count(), 0);
  await customerCell(second.page, 'Ada Ashworth').waitFor();
  assert.deepEqual([...errors, ...second.errors], []);
  await second.page.close();
});

test('the message table state brings in its stored folder of saved messages and files the one a customer sent', async () => {
  const { page, errors } = await open('demo.html?state=telmmessages');
  await panel(page).getByRole('button', { name: 'Messages', exact: true }).click();
  await page.getByRole('button', { name: 'Bring in a folder of messages…' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('button', { name: 'Choose a folder…' }).click();
  await dialog.getByText('1 message goes on records').waitFor();
  await dialog.getByText('1 message matches no record').waitFor();
  await dialog.getByRole('button', { name: 'Import', exact: true }).click();
  await dialog.getByText('Brought in 1 message.').waitFor();
  await page.screenshot({ path: join(shots, 'messages-folder.png') });
  await dialog.getByRole('button', { name: 'Close', exact: true }).click();
  await page.getByText('Order for Saturday').waitFor();
  assert.deepEqual(errors, []);
  await page.close();
});

test('an unknown state shows the bookshop, marked current', async () => {
  const { page, errors } = await open('demo.html?state=no-such-state');
  assert.equal(await page.locator('#frame button[data-state="bookshop"]').getAttribute('aria-current'), 'true');
  await customerCell(page, 'Ada Ashworth').waitFor();
  assert.deepEqual(errors, []);
  await page.close();
});

test('the bar of the gallery speaks the language of the page: its heading, state names and notes', async () => {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript(() => localStorage.setItem('velk.language', 'de'));
  await page.goto(`${server.url}demo.html?state=closed`);
  await page.locator('#frame h1', { hasText: 'Zustände' }).waitFor();
  assert.equal(await page.locator('#frame button[data-state="closed"]').textContent(), 'Wegen Wartung geschlossen');
  assert.match((await page.locator('#note').textContent()) ?? '', /^Nach 6 s schließt ein Kollege/);
  await page.locator('#app').getByRole('navigation', { name: 'Seitenleiste' }).waitFor();
  await page.screenshot({ path: join(shots, 'gallery-de.png') });
  assert.deepEqual(errors, []);
  // The pages of the other tests share this browser's storage, and speak English.
  await page.evaluate(() => localStorage.removeItem('velk.language'));
  await page.close();
});

test('every one of the 59 states shows without a page error', async () => {
  const { page, errors } = await open('demo.html');
  const ids = await page.locator('#frame button[data-state]').evaluateAll((buttons) => buttons.map((b) => b.dataset.state));
  assert.equal(ids.length, 59);
  for (const id of ids) {
    await page.locator(`#frame button[data-state="${id}"]`).click();
    assert.equal(await page.locator(`#frame button[data-state="${id}"]`).getAttribute('aria-current'), 'true');
    await page.locator('#app').getByRole('navigation', { name: 'Side panel' }).waitFor();
    await page.waitForTimeout(400);
    await page.screenshot({ path: join(shots, `state-${id}.png`) });
    assert.deepEqual(errors, [], `state ${id}`);
  }
  await page.close();
});

const unserved = servesPage();

test('the page the program serves, opened without its token, runs on its own engine: the plain page and the gallery', { skip: unserved ?? false }, async () => {
  const served = await startLoopbackBridge();
  try {
    const origin = new URL(served.url).origin;
    const plain = await browser.context.newPage();
    const errors = [];
    plain.on('pageerror', (e) => errors.push(e.message));
    await plain.goto(`${origin}/`);
    await customerCell(plain, 'Ada Ashworth').waitFor();
    await plain.close();
    const demo = await browser.context.newPage();
    demo.on('pageerror', (e) => errors.push(e.message));
    await demo.goto(`${origin}/demo?state=readonly`);
    assert.equal(await demo.locator('#frame button[data-state="readonly"]').getAttribute('aria-current'), 'true');
    await customerCell(demo, 'Ada Ashworth').waitFor();
    await demo.screenshot({ path: join(shots, 'served-demo-readonly.png') });
    assert.deepEqual(errors, []);
    await demo.close();
  } finally {
    await served.stop();
  }
});
