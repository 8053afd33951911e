// One rule decides the regional forms and a new currency field's symbol: the program's region, then
// the browser's language, then en-GB.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { giveServices, resetHost } from '../../testing/fakeHost';
import { regionWaitMs, startRegion } from './region';
import { regionalLocaleOf, takeRegion, valueLocale } from '../../values/locale';
import { localCurrency } from '../../values/currency';
import { showValue } from '../../values/show';

const display = (regionalLocale?: () => Promise<string | null>) => ({
  display: { zoom: async () => undefined, desktopTextScale: async () => null, ...(regionalLocale ? { regionalLocale } : {}) },
});

afterEach(() => {
  takeRegion(null);
  resetHost();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the regional locale', () => {
  it.each([
    ['de-DE', 'en-US', 'de-DE'],
    ['de-de', 'en-US', 'de-DE'],
    [null, 'en-US', 'en-US'],
    [null, 'fr', 'fr'],
    ['not a tag', 'pt-br', 'pt-BR'],
    [null, '', 'en-GB'],
    [null, undefined, 'en-GB'],
    ['??', '!!', 'en-GB'],
  ])('told %j with a browser in %j is %s', (told, browser, locale) => {
    expect(regionalLocaleOf(told, browser)).toBe(locale);
  });

  it("takes the program's region over the browser's language, for forms and a new field's currency alike", async () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-US');
    expect(valueLocale()).toBe('en-US');
    giveServices(display(async () => 'de-DE'));
    await startRegion();
    expect(valueLocale()).toBe('de-DE');
    expect(localCurrency(valueLocale())).toEqual({ symbol: '€', after: true, places: 2, brackets: false });
    const amount = showValue(
      { type: 'decimal', value: '1234.5' },
      valueLocale(),
      { yes: 'Ja', no: 'Nein' },
      { kind: 'decimal', scale: 2, currency: null },
      null,
    );
    expect(amount.text).toBe('1.234,50');
    giveServices(display(async () => 'en-GB'));
    await startRegion();
    expect(localCurrency(valueLocale()).symbol).toBe('£');
  });

  it('falls back to the browser when the program has no region, no answer, or no such question', async () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('it-IT');
    for (const ask of [async () => null, async () => Promise.reject(new Error('no bridge')), async () => 'C' as string | null]) {
      giveServices(display(async () => 'de-DE'));
      await startRegion();
      giveServices(display(ask));
      await startRegion();
      expect(valueLocale()).toBe('it-IT');
    }
    giveServices(display());
    await startRegion();
    expect(valueLocale()).toBe('it-IT');
  });

  it('starts without waiting for a program that does not answer', async () => {
    vi.useFakeTimers();
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('es-ES');
    giveServices(display(() => new Promise<string | null>(() => undefined)));
    const started = startRegion();
    await vi.advanceTimersByTimeAsync(regionWaitMs);
    await started;
    expect(valueLocale()).toBe('es-ES');
  });
});
