// The locale values are shown and typed in: this computer's regional settings, whichever language
// the page's words are in, so that a date or a number reads the same after the language changes.

/** The browser's language in canonical form, else "en-GB". */
export function valueLocale(): string {
  const nav = globalThis.navigator as Navigator | undefined;
  try {
    if (nav?.language) return Intl.getCanonicalLocales(nav.language)[0]!;
  } catch {
    // An unreadable tag: the fallback.
  }
  return 'en-GB';
}
