// The page's language: the nine catalogues, the choice at start, translation with named
// parameters and plural forms, and the list separator. The catalogues' texts use "a | b" plural
// forms and plain apostrophes, so they are rendered here rather than by an ICU message formatter;
// svelte-i18n keeps the dictionaries and the locale store in step for any component that reads it.
import { addMessages, init, locale } from 'svelte-i18n';
import de from './de.json';
import el from './el.json';
import en from './en.json';
import es from './es.json';
import fr from './fr.json';
import it from './it.json';
import ja from './ja.json';
import pl from './pl.json';
import ptBR from './pt-BR.json';
import { pluralForms, pluralIndex } from './plural';
import { readStored, removeStored, writeStored } from '../local/storage';

export type Catalogue = Record<string, string>;
export type Params = Record<string, string | number | bigint | null | undefined>;
export type Translate = (key: string, params?: Params) => string;

export const catalogues: Record<string, Catalogue> = {
  en,
  de,
  el,
  es,
  fr,
  it,
  ja,
  pl,
  'pt-BR': ptBR,
};

/** The languages in the order the picker lists them, each named in its own language. */
export const languageNames: [code: string, name: string][] = [
  ['en', 'English'],
  ['de', 'Deutsch'],
  ['el', 'Ελληνικά'],
  ['es', 'Español'],
  ['fr', 'Français'],
  ['it', 'Italiano'],
  ['ja', '日本語'],
  ['pl', 'Polski'],
  ['pt-BR', 'Português (Brasil)'],
];

export const languages = languageNames.map(([code]) => code);

const storageKey = 'velk.language';

/** The catalogue code a system language tag names, by whole tag and then by primary subtag. */
function matchWhole(tag: string): string | undefined {
  const clean = tag.split('@')[0]!.split('.')[0]!.replace(/_/g, '-').toLowerCase();
  return languages.find((code) => code.toLowerCase() === clean);
}

function matchPrimary(tag: string): string | undefined {
  const primary = tag.split('@')[0]!.split('.')[0]!.replace(/_/g, '-').split('-')[0]!.toLowerCase();
  return languages.find((code) => code.split('-')[0]!.toLowerCase() === primary);
}

/** The language the page picks for a computer: its first preferred language that one of the nine
 * matches, by the whole code and then by the primary subtag. */
export function computerLanguage(preferred: readonly string[]): string {
  for (const tag of preferred) {
    const found = matchWhole(tag) ?? matchPrimary(tag);
    if (found) return found;
  }
  return 'en';
}

/** The language at start: a stored choice of the nine, else the computer's. */
export function startLanguage(stored: string | null, preferred: readonly string[]): string {
  if (stored !== null && languages.includes(stored)) return stored;
  return computerLanguage(preferred);
}

export function preferredLanguages(): string[] {
  const nav = globalThis.navigator as Navigator | undefined;
  if (!nav) return [];
  if (nav.languages && nav.languages.length > 0) return [...nav.languages];
  return nav.language ? [nav.language] : [];
}

class LanguageState {
  current = $state('en');
  /** The stored choice, or null for "as this computer". */
  chosen = $state<string | null>(null);
}

export const language = new LanguageState();

let dictionariesAdded = false;

function applyLanguage(code: string): void {
  language.current = code;
  if (typeof document !== 'undefined') document.documentElement.lang = code;
  void locale.set(code);
}

/** Sets the page up in the stored or the computer's language. */
export function setUpLanguage(preferred: readonly string[] = preferredLanguages()): void {
  if (!dictionariesAdded) {
    for (const [code, messages] of Object.entries(catalogues)) addMessages(code, messages);
    dictionariesAdded = true;
  }
  const stored = readStored(storageKey);
  language.chosen = stored !== null && languages.includes(stored) ? stored : null;
  const code = startLanguage(stored, preferred);
  void init({ fallbackLocale: 'en', initialLocale: code });
  applyLanguage(code);
}

/** Chooses a language (null: as this computer), stores the choice and switches at once. */
export function chooseLanguage(code: string | null, preferred: readonly string[] = preferredLanguages()): void {
  if (code === null || !languages.includes(code)) {
    removeStored(storageKey);
    language.chosen = null;
    applyLanguage(computerLanguage(preferred));
  } else {
    writeStored(storageKey, code);
    language.chosen = code;
    applyLanguage(code);
  }
}

/** The English text of a key, or undefined when English has none. */
export function englishText(key: string): string | undefined {
  return catalogues.en![key];
}

export function hasEnglish(key: string): boolean {
  return Object.hasOwn(catalogues.en!, key);
}

function countOf(value: Params[string]): number | null {
  if (typeof value === 'number') return value;
  if (typeof value === 'bigint') return Number(value);
  if (typeof value === 'string' && /^-?\d+(\.\d+)?$/.test(value.trim())) return Number(value);
  return null;
}

/** Fills {name} placeholders from params in one pass; unknown braces stay as they are. */
export function fill(text: string, params: Params = {}): string {
  return text.replace(/\{([A-Za-z0-9_.]+)\}/g, (whole, name: string) => {
    if (!Object.hasOwn(params, name)) return whole;
    const value = params[name];
    return value === null || value === undefined ? '' : String(value);
  });
}

/** Renders a catalogue text in a language: its plural form for `count`, then its parameters. */
export function renderText(text: string, params: Params = {}, code = 'en'): string {
  let chosen = text;
  if (text.includes('|')) {
    const forms = pluralForms(text);
    // A text may count one thing and show another as {count}: `pluralBy` then picks the form.
    const count = countOf(params.pluralBy ?? params.count);
    const index = count === null ? forms.length - 1 : pluralIndex(code, forms.length, count);
    chosen = forms[Math.min(index, forms.length - 1)]!;
  }
  return fill(chosen, params);
}

/** The text of a key in a given language, with English where that language has none. */
export function translateIn(code: string, key: string, params: Params = {}): string {
  const own = catalogues[code]?.[key];
  if (own !== undefined) return renderText(own, params, code);
  const english = catalogues.en![key];
  if (english !== undefined) return renderText(english, params, 'en');
  return key;
}

/** The text of a key in the page's current language (reactive inside components). */
export const t: Translate = (key, params) => translateIn(language.current, key, params);

/** The English text of a key with its parameters. */
export const tEnglish: Translate = (key, params) => translateIn('en', key, params);

/** The current language's separator for joining words into a list. */
export function listSeparator(): string {
  return t('host.listSeparator');
}
