// The locales values are shown and typed in: this computer's regional settings, whichever language
// the page's words are in, so that a date or a number reads the same after the language changes.
// Numbers, amounts of money, and dates and times each have a region of their own, as on the computer
// (a person may keep English dates and German numbers): the program tells the page the ones it was
// started in, so the window and a browser reaching the same program write values alike and give a new
// currency field the same symbol; a page without the program, or a kind the program has no region
// for, takes the browser's language.

/** The locale each kind of value is written in. */
export interface Region {
  numbers: string;
  money: string;
  times: string;
}

/** The regions the program tells, each null when it was started without one. */
export type RegionTold = { [kind in keyof Region]?: string | null };

/** One locale for every kind (what tests and a page with one region pass), or a region of each. */
export type Locales = string | Region;

/** The region of a value's kinds: one locale serves them all. */
export function regionOf(locales: Locales): Region {
  return typeof locales === 'string' ? { numbers: locales, money: locales, times: locales } : locales;
}

/** The tag in canonical form, or null when the system does not accept it. */
function canonical(tag: string | null | undefined): string | null {
  if (!tag) return null;
  try {
    return Intl.getCanonicalLocales(tag)[0] ?? null;
  } catch {
    return null;
  }
}

/**
 * A kind's locale by the one rule: the region the program told, then the browser's language, each in
 * canonical form when the system accepts it; else "en-GB".
 */
export function regionalLocaleOf(told: string | null | undefined, browserLanguage: string | null | undefined): string {
  return canonical(told) ?? canonical(browserLanguage) ?? 'en-GB';
}

// Told once as the page starts, before anything is shown; the region made of it is kept while the
// browser's language stays, as every cell of the grid asks for it.
const region: { told: { [kind in keyof Region]: string | null }; made: { browser: string | undefined; region: Region } | null } = {
  told: { numbers: null, money: null, times: null },
  made: null,
};

/** Takes the regions the program was started in (null: it has none, or there is no program). */
export function takeRegion(told: RegionTold | null): void {
  region.told = { numbers: canonical(told?.numbers), money: canonical(told?.money), times: canonical(told?.times) };
  region.made = null;
}

/** The locale of each kind, for what shows or reads values of any kind. */
export function valueRegion(): Region {
  const browser = (globalThis.navigator as Navigator | undefined)?.language;
  const kept = region.made;
  if (kept && kept.browser === browser) return kept.region;
  const { numbers, money, times } = region.told;
  const made = Object.freeze({
    numbers: regionalLocaleOf(numbers, browser),
    money: regionalLocaleOf(money, browser),
    times: regionalLocaleOf(times, browser),
  });
  region.made = { browser, region: made };
  return made;
}

/** The locale numbers are written in: digit groups and the decimal mark. */
export function numbersLocale(): string {
  return valueRegion().numbers;
}

/** The locale amounts of money are written in, and a new currency field's currency. */
export function moneyLocale(): string {
  return valueRegion().money;
}

/** The locale dates, times and moments are written in: the order of a date, months' names, 12 or 24 hours. */
export function timesLocale(): string {
  return valueRegion().times;
}
