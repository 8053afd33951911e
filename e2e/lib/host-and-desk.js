// Two running programs on loopback for a test file, a host and a desk, with a folder for their
// databases and a browser: started before the file's tests and stopped after them.
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { closeAll, startBrowser } from './browser.js';
import { startLoopbackBridge } from './loopback.js';

/**
 * Registers the start and the stop; the members of the answer are set once the start has run.
 * @param {string} prefix the temporary folder's name begins with it
 * @param {string | null | undefined} missing why the page cannot be served; then nothing starts
 */
export function hostAndDesk(prefix, missing) {
  /** @type {{ folder: string, shots: string, office: any, desk: any, browser: any }} */
  const two = { folder: '', shots: join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots'), office: null, desk: null, browser: null };
  before(async () => {
    if (missing) return;
    two.folder = await mkdtemp(join(tmpdir(), prefix));
    await mkdir(two.shots, { recursive: true });
    two.office = await startLoopbackBridge();
    two.desk = await startLoopbackBridge();
    two.browser = await startBrowser();
  });
  after(() =>
    closeAll(
      two.browser,
      () => two.desk?.stop(),
      () => two.office?.stop(),
      () => two.folder && rm(two.folder, { recursive: true, force: true }),
    ),
  );
  return two;
}

/**
 * Opens the desk's page in the browser, collecting its page errors, once its side panel shows.
 * @param {{ desk: any, browser: any }} two
 */
export async function deskPage(two) {
  const page = await two.browser.context.newPage();
  await page.setViewportSize({ width: 1000, height: 760 });
  /** @type {string[]} */ const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(two.desk.url);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.waitFor();
  return { page, errors, side };
}
