// Which plural form a count picks, by the page's rules per language. The plural category of a
// count comes from the runtime's plural rules; the catalogue's convention of forms (a leading
// zero form when a text has three, Polish's one, few and many) maps the category to a form.

// Polish and French keep rules of their own; every other catalogue language counts as English
// does (one for 1, other for the rest), so that Brazilian Portuguese and Japanese texts choose
// their forms as their translators wrote them, a count of 0 taking the plural form.
const polish = new Intl.PluralRules('pl');
const french = new Intl.PluralRules('fr');
const english = new Intl.PluralRules('en');

/** The default choice: with three forms a zero form first, else singular and plural. */
function defaultIndex(forms: number, c: number): number {
  const one = english.select(c) === 'one';
  if (forms === 3) return c === 0 ? 0 : one ? 1 : 2;
  return one ? 0 : 1;
}

/** The index of the form to use, among `forms` forms, for count `c` in `language`. */
export function pluralIndex(language: string, forms: number, c: number): number {
  const primary = language.split('-')[0];
  if (primary === 'fr' && forms === 2) return french.select(c) === 'one' ? 0 : 1;
  if (primary === 'pl') {
    if (forms < 3) return defaultIndex(2, c);
    if (forms === 4 && c === 0) return 0;
    const first = forms === 4 ? 1 : 0;
    const category = polish.select(c);
    return category === 'one' ? first : category === 'few' ? first + 1 : first + 2;
  }
  return defaultIndex(forms, c);
}

/** Splits a catalogue text into its plural forms ("1 table | {count} tables"). */
export function pluralForms(text: string): string[] {
  return text.split('|').map((form) => form.trim());
}
