import { render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetHost } from '../testing/fakeHost';
import Banners from './Banners.svelte';
import { EngineClient } from '../engine/client';
import { askAgainAfter, importWait } from '../engine/importWait.svelte';
import { chooseLanguage } from '../i18n';

const importing = {
  error: 'conflict',
  data: { what: 'Waiting for Ana’s import into Orders to finish…', said: { key: 'net.importRunning', params: { holder: 'Ana', table: 'Orders' } } },
};

describe('a request behind another person’s import', () => {
  beforeEach(() => {
    resetHost();
    importWait.reset();
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
    chooseLanguage('en');
  });

  it.each([
    ['en', "Waiting for Ana's import into Orders to finish…"],
    ['de', 'Warten, bis der Import von Ana in Orders fertig ist…'],
  ])('shows in %s whose import it waits for, until the request has gone through', async (language, words) => {
    chooseLanguage(language);
    let refusals = 2;
    const client = new EngineClient({
      execute: async () => {
        if (refusals-- > 0) throw importing;
        return { response: 'pong', data: { token: 't' } } as never;
      },
    });
    render(Banners);
    const done = client.call('ping', { token: 't' });
    await vi.advanceTimersByTimeAsync(1);
    await tick();
    expect(screen.getByRole('status').textContent?.trim()).toBe(words);
    await vi.advanceTimersByTimeAsync(askAgainAfter * 2);
    await done;
    await tick();
    expect(screen.queryByText(words)).toBeNull();
  });
});
