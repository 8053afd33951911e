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
  const watch = (/** @type {import('playwright-core').Page} */ page) => page.on('pageerror', (e) => uncaught.push(`${page.url()}: ${e.stack ?? e.message}`));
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
