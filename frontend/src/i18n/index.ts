// The message catalogues of the nine languages; English is the fallback for a missing text.
import { addMessages, init } from 'svelte-i18n';
import de from './de.json';
import el from './el.json';
import en from './en.json';
import es from './es.json';
import fr from './fr.json';
import it from './it.json';
import ja from './ja.json';
import pl from './pl.json';
import ptBR from './pt-BR.json';

export type Catalogue = typeof en;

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

export const languages = Object.keys(catalogues);

// The supported language closest to a browser language tag ("de-AT" → "de", "pt" → "pt-BR").
export function pickLanguage(tag: string | undefined): string {
  if (!tag) return 'en';
  if (tag in catalogues) return tag;
  const base = tag.split('-')[0]?.toLowerCase() ?? '';
  return languages.find((l) => l.split('-')[0] === base) ?? 'en';
}

let added = false;

export function setUpLanguage(tag: string | undefined): void {
  if (!added) {
    for (const [language, messages] of Object.entries(catalogues)) addMessages(language, messages);
    added = true;
  }
  init({ fallbackLocale: 'en', initialLocale: pickLanguage(tag) });
}
