// The update store: one state behind the banner and the About screen, and the check at start.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Latest } from '../../wire/protocol';
import { giveServices, resetHost } from '../../testing/fakeHost';
import type { UpdatesAdapter } from '../../engine/host';

const newer: Latest = { version: '2.1.0', url: 'https://velkora.app/download/2.1.0', notes: 'Faster reports' };

// A fresh page load: the store reads its stored choices again.
async function load(over: Partial<UpdatesAdapter> = {}) {
  vi.resetModules();
  const host = await import('../../testing/fakeHost');
  const adapter = {
    version: vi.fn(async (): Promise<string | null> => '2.0.0'),
    latest: vi.fn(async (): Promise<Latest | 'managed' | null> => newer),
    keeper: vi.fn(async (): Promise<string | null> => null),
    ...over,
  };
  host.giveServices({ updates: adapter });
  const open = vi.fn(async () => undefined);
  host.giveServices({ linkOpener: { open, openLink: open } });
  const { update } = await import('./update.svelte');
  return { update, adapter, open, host };
}

beforeEach(() => localStorage.clear());
afterEach(() => resetHost());

describe('update store', () => {
  it('checks at start unless turned off, and a page loaded after turning it off makes no check', async () => {
    let page = await load();
    await page.update.checkAtLaunch();
    expect(page.adapter.latest).toHaveBeenCalledTimes(1);
    expect(page.update.checked).toBe('newer');
    page.update.setEnabled(false);
    page.host.resetHost();

    page = await load();
    expect(page.update.enabled).toBe(false);
    await page.update.checkAtLaunch();
    expect(page.adapter.latest).not.toHaveBeenCalled();
    expect(page.update.checked).toBe('not_yet');
    await page.update.check();
    expect(page.update.checked).toBe('newer');
    page.host.resetHost();
  });

  it('makes no check at start for a copy the software centre keeps', async () => {
    const page = await load({ keeper: vi.fn(async () => 'flathub') });
    await page.update.checkAtLaunch();
    expect(page.adapter.latest).not.toHaveBeenCalled();
    expect(page.update.keeper).toBe('flathub');
    expect(page.update.checked).toBe('managed');
    page.host.resetHost();
  });

  it('learns a keeper from a check that is answered "managed", and none from a failing question', async () => {
    let page = await load({ latest: vi.fn(async () => 'managed' as const) });
    await page.update.check();
    expect(page.update.keeper).toBe('flathub');
    expect(page.update.checked).toBe('managed');
    expect(page.update.latest).toBeNull();
    page.host.resetHost();

    page = await load({ keeper: vi.fn(async () => Promise.reject(new Error('no shell'))) });
    await page.update.learnKeeper();
    expect(page.update.keeper).toBeNull();
    expect(page.update.checked).toBe('not_yet');
    page.host.resetHost();
  });

  it('a failed check forgets the build offered before and ends the busy state', async () => {
    const latest = vi.fn<() => Promise<Latest | 'managed' | null>>().mockResolvedValueOnce(newer).mockRejectedValueOnce(new Error('x'));
    const page = await load({ latest });
    await page.update.check();
    expect(page.update.offered).toEqual(newer);
    await page.update.check();
    expect(page.update.checked).toBe('failed');
    expect(page.update.latest).toBeNull();
    expect(page.update.offered).toBeNull();
    expect(page.update.busy).toBe(false);
    page.host.resetHost();
  });

  it('"Later" hides the offer for this page only; "Skip" hides that version for good but not a newer one', async () => {
    let page = await load();
    await page.update.check();
    page.update.later();
    expect(page.update.offered).toBeNull();
    expect(page.update.latest).toEqual(newer);
    page.host.resetHost();

    page = await load();
    await page.update.check();
    expect(page.update.offered).toEqual(newer);
    page.update.skip();
    expect(page.update.offered).toBeNull();
    expect(localStorage.getItem('Velk.update.skipped')).toBe('2.1.0');
    page.host.resetHost();

    const later: Latest = { ...newer, version: '2.2.0' };
    page = await load();
    await page.update.check();
    expect(page.update.offered).toBeNull();
    page.host.resetHost();
    page = await load({ latest: vi.fn(async () => later) });
    await page.update.check();
    expect(page.update.offered).toEqual(later);
    page.host.resetHost();
  });

  it('downloads the offered build through the link opener, and nothing before a check', async () => {
    const page = await load();
    page.update.download();
    expect(page.open).not.toHaveBeenCalled();
    await page.update.check();
    page.update.download();
    expect(page.open).toHaveBeenCalledWith(newer.url);
    page.host.resetHost();
  });
});
