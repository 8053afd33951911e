// The built page opens in a browser and shows the program's name.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startBrowser } from '../lib/browser.js';
import { serveFolder } from '../lib/static-server.js';

const pageDir = process.env.VELK_PAGE_DIR;

/** @type {Awaited<ReturnType<typeof startBrowser>>} */ let browser;
/** @type {Awaited<ReturnType<typeof serveFolder>>} */ let server;

before(async () => {
  assert.ok(pageDir, 'VELK_PAGE_DIR names the built page');
  server = await serveFolder(pageDir);
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

test("the first screen shows the program's name", async () => {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(server.url);
  const heading = page.getByRole('heading', { level: 1 });
  await heading.waitFor();
  assert.equal(await heading.textContent(), 'Velkora');
  assert.deepEqual(errors, []);
});
