// Starts Debian's Chromium for a browser test; no test tool ever downloads a browser of its own.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const flags = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/**
 * Every error a page of the browser did not catch fails the test file: `close` throws them, and
 * `pageErrors` lists them so far.
 * @returns {Promise<{ context: import('playwright-core').BrowserContext, pageErrors: () => string[], close: () => Promise<void> }>}
 */
export async function startBrowser() {
  const profile = await mkdtemp(join(tmpdir(), 'velk-e2e-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: flags,
  });
  /** @type {string[]} */
  const uncaught = [];
  // VELK_CPU_THROTTLE=n runs every page n times slower, as on a machine whose cores are busy with other work.
  const throttle = Number(process.env.VELK_CPU_THROTTLE ?? 0);
  const watch = (/** @type {import('playwright-core').Page} */ page) => {
    page.on('pageerror', (e) => uncaught.push(`${page.url()}: ${e.stack ?? e.message}`));
    if (throttle > 1) void slowed(context, page, throttle);
  };
  // VELK_SLOW_SAVE=ms holds every save that long on its way, as a host busy with other work answers: a test that
  // reads what was stored before its page shows the save landed fails at once rather than now and then.
  const slowSave = Number(process.env.VELK_SLOW_SAVE ?? 0);
  if (slowSave > 0)
    await context.route('**/invoke/execute', async (route) => {
      if (route.request().postDataJSON()?.command?.command === 'commit_edit') await new Promise((done) => setTimeout(done, slowSave));
      await route.continue();
    });
  context.pages().forEach(watch);
  context.on('page', watch);
  return {
    context,
    pageErrors: () => [...uncaught],
    close: async () => {
      await context.close();
      await rm(profile, { recursive: true, force: true });
      if (uncaught.length > 0) throw new Error(`uncaught errors in the browser's pages:\n${uncaught.join('\n')}`);
    },
  };
}

/** Slows a page's processor as `VELK_CPU_THROTTLE` asks; a page closed meanwhile is let be. */
async function slowed(context, page, rate) {
  try {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  } catch {
    // The page went before it could be slowed.
  }
}

/**
 * Opens the page a bridge serves in a new tab of the browser and waits until its side panel is there.
 * @param {{ context: import('playwright-core').BrowserContext }} browser
 * @param {{ url: string }} bridge
 * @param {{ width: number, height: number, errors?: string[], colorScheme?: 'light' | 'dark' }} view the
 *   viewport, where the page's own uncaught errors go as they come, and the colour scheme
 */
export async function openAppPage(browser, bridge, { width, height, errors, colorScheme }) {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width, height });
  if (colorScheme) await page.emulateMedia({ colorScheme });
  if (errors) page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(bridge.url);
  await page.getByRole('navigation', { name: 'Side panel' }).waitFor();
  return page;
}

/**
 * Ends what a test file started: the browser first (which fails the file on uncaught page errors), then each
 * of `ends` in turn all the same.
 * @param {{ close: () => Promise<void> } | undefined} browser
 * @param {...(() => unknown)} ends
 */
export async function closeAll(browser, ...ends) {
  try {
    await browser?.close();
  } finally {
    for (const end of ends) await end();
  }
}
