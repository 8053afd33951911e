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
  const watch = (/** @type {import('playwright-core').Page} */ page) =>
    page.on('pageerror', (e) => uncaught.push(`${page.url()}: ${e.stack ?? e.message}`));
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
