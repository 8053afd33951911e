// Which plural form a count picks, by the page's rules per language.

/** The index of the form to use, among `forms` forms, for count `c` in `language`. */
export function pluralIndex(language: string, forms: number, c: number): number {
  const primary = language.split('-')[0];
  if (primary === 'fr' && forms === 2) return Math.abs(c) <= 1 ? 0 : 1;
  if (primary === 'pl') {
    if (forms < 3) return c === 1 ? 0 : 1;
    if (forms === 4 && c === 0) return 0;
    const a = forms === 4 ? 1 : 0;
    if (c === 1) return a;
    const d = ((c % 10) + 10) % 10;
    const h = ((c % 100) + 100) % 100;
    return d >= 2 && d <= 4 && !(h >= 12 && h <= 14) ? a + 1 : a + 2;
  }
  if (forms === 3) return c === 0 ? 0 : c === 1 ? 1 : 2;
  return c === 1 ? 0 : 1;
}

/** Splits a catalogue text into its plural forms ("1 table | {count} tables"). */
export function pluralForms(text: string): string[] {
  return text.split('|').map((form) => form.trim());
}
