// One rule decides each kind's regional forms and a new currency field's symbol: the program's region
// for that kind, then the browser's language, then en-GB.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { giveServices, resetHost } from '../../testing/fakeHost';
import { regionWaitMs, startRegion } from './region';
import { moneyLocale, numbersLocale, regionalLocaleOf, takeRegion, timesLocale, valueRegion, type RegionTold } from '../../values/locale';
import { localCurrency } from '../../values/currency';
import { showValue } from '../../values/show';
import { readTyped } from '../../values/read';
import { problemWords } from '../../values/problemWords';

const display = (regionalLocales?: () => Promise<RegionTold | null>) => ({
  display: { zoom: async () => undefined, desktopTextScale: async () => null, ...(regionalLocales ? { regionalLocales } : {}) },
});
const all = (tag: string | null) => async () => ({ numbers: tag, money: tag, times: tag });
const amount = { kind: 'decimal', scale: 2, currency: null } as const;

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
    expect(valueRegion()).toEqual({ numbers: 'en-US', money: 'en-US', times: 'en-US' });
    giveServices(display(all('de-DE')));
    await startRegion();
    expect(valueRegion()).toEqual({ numbers: 'de-DE', money: 'de-DE', times: 'de-DE' });
    expect(localCurrency(moneyLocale())).toEqual({ symbol: '€', after: true, places: 2, brackets: false });
    expect(showValue({ type: 'decimal', value: '1234.5' }, valueRegion(), { yes: 'Ja', no: 'Nein' }, amount, null).text).toBe('1.234,50');
    giveServices(display(all('en-GB')));
    await startRegion();
    expect(localCurrency(moneyLocale()).symbol).toBe('£');
  });

  it('keeps each kind to its own region: English dates and German numbers, shown and read back', async () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('fr-FR');
    giveServices(display(async () => ({ numbers: 'de-DE', money: 'de-CH', times: 'en-GB' })));
    await startRegion();
    expect([numbersLocale(), moneyLocale(), timesLocale()]).toEqual(['de-DE', 'de-CH', 'en-GB']);
    const region = valueRegion();
    const show = (value: Parameters<typeof showValue>[0], type: Parameters<typeof showValue>[3]) => showValue(value, region, undefined, type).text;
    expect(show({ type: 'decimal', value: '1234.5' }, amount)).toBe('1.234,50');
    expect(show({ type: 'integer', value: 1500 }, { kind: 'integer' })).toBe('1.500');
    expect(show({ type: 'decimal', value: '1234.5' }, { ...amount, currency: localCurrency(moneyLocale()) })).toBe(
      showValue({ type: 'decimal', value: '1234.5' }, 'de-CH', undefined, { ...amount, currency: localCurrency('de-CH') }).text,
    );
    expect(show({ type: 'date', value: '2024-05-16' }, { kind: 'date' })).toBe(showValue({ type: 'date', value: '2024-05-16' }, 'en-GB').text);
    expect(show({ type: 'date', value: '2024-05-16' }, { kind: 'date' })).not.toBe(showValue({ type: 'date', value: '2024-05-16' }, 'de-DE').text);
    // Typed as the region writes them: a German "1,500" is one and a half, "12,50" an amount.
    expect(readTyped('1,500', { kind: 'number' }, region)).toEqual({ value: { type: 'number', value: 1.5 } });
    expect(readTyped('12,50', amount, region)).toEqual({ value: { type: 'decimal', value: '12.50' } });
    expect(readTyped('1.500', { kind: 'integer' }, region)).toEqual({ value: { type: 'integer', value: 1500 } });
    expect(readTyped('16/05/2024', { kind: 'date' }, region)).toEqual({ value: { type: 'date', value: '2024-05-16' } });
    expect(problemWords('notDecimal', 'x', amount, region).params.max).toBe(problemWords('notDecimal', 'x', amount, 'de-DE').params.max);
    expect(problemWords('notDate', 'x', { kind: 'date' }, region).params.example).toMatch(/^11\/03\//);
  });

  it('takes the browser for a kind the program has no region for', async () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('it-IT');
    giveServices(display(async () => ({ numbers: null, money: 'de-DE', times: 'C' })));
    await startRegion();
    expect(valueRegion()).toEqual({ numbers: 'it-IT', money: 'de-DE', times: 'it-IT' });
  });

  it('falls back to the browser when the program has no region, no answer, or no such question', async () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('it-IT');
    const asks = [all(null), async () => Promise.reject(new Error('no bridge')), all('C'), async () => null, async () => 'de-DE' as unknown as RegionTold];
    for (const ask of asks) {
      giveServices(display(all('de-DE')));
      await startRegion();
      giveServices(display(ask));
      await startRegion();
      expect(valueRegion()).toEqual({ numbers: 'it-IT', money: 'it-IT', times: 'it-IT' });
    }
    giveServices(display());
    await startRegion();
    expect(numbersLocale()).toBe('it-IT');
  });

  it('starts without waiting for a program that does not answer', async () => {
    vi.useFakeTimers();
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('es-ES');
    giveServices(display(() => new Promise<RegionTold>(() => undefined)));
    const started = startRegion();
    await vi.advanceTimersByTimeAsync(regionWaitMs);
    await started;
    expect(timesLocale()).toBe('es-ES');
  });
});
