// The locale values are shown and typed in: this computer's regional settings, whichever language
// the page's words are in, so that a date or a number reads the same after the language changes.
// The program tells the page the region it was started in, so the window and a browser reaching the
// same program write dates and amounts alike and give a new currency field the same symbol; a page
// without the program, or a program started without a region, takes the browser's language.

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
 * The regional locale by the one rule: the region the program told, then the browser's language,
 * each in canonical form when the system accepts it; else "en-GB".
 */
export function regionalLocaleOf(told: string | null, browserLanguage: string | null | undefined): string {
  return canonical(told) ?? canonical(browserLanguage) ?? 'en-GB';
}

// Told once as the page starts, before anything is shown.
const region: { told: string | null } = { told: null };

/** Takes the region the program was started in (null: it has none, or there is no program). */
export function takeRegion(tag: string | null): void {
  region.told = canonical(tag);
}

/** The regional locale the page's values are written in. */
export function valueLocale(): string {
  const nav = globalThis.navigator as Navigator | undefined;
  return regionalLocaleOf(region.told, nav?.language);
}
