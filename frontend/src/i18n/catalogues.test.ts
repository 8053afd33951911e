import { describe, expect, it } from 'vitest';
import { catalogues, computerLanguage, languages, pluralIndex, startLanguage, translateIn } from './index';

const english = catalogues.en!;
const params = (text: string) => new Set([...text.matchAll(/\{([A-Za-z0-9_.]+)\}/g)].map((m) => m[1]));

/** Keys passed as literals to the translation functions anywhere in the page. */
function keysUsed(): Map<string, string> {
  const used = new Map<string, string>();
  const files = import.meta.glob(['../**/*.ts', '../**/*.svelte', '!../**/*.test.ts'], {
    query: '?raw',
    import: 'default',
    eager: true,
  }) as Record<string, string>;
  const call = /\b(?:t|tEnglish|translate|translateIn\([^,()]+,)\(?\s*'([a-zA-Z][A-Za-z0-9_]*(?:\.[A-Za-z0-9_]+)+)'/g;
  for (const [file, text] of Object.entries(files)) {
    for (const m of text.matchAll(call)) used.set(m[1]!, file);
  }
  return used;
}

/** Keys the page builds from parts: every module that does so exports the family as `...Keys`. */
function keysBuilt(): string[] {
  // The entry modules start their page when imported, so they are left out.
  const modules = import.meta.glob(['../**/*.ts', '!../**/*.test.ts', '!../main.svelte.ts', '!../demo/main.svelte.ts', '!../test-setup.ts'], {
    eager: true,
  }) as Record<string, Record<string, unknown>>;
  return Object.values(modules).flatMap((exports) =>
    Object.entries(exports)
      .filter(([name, value]) => name.endsWith('Keys') && Array.isArray(value))
      .flatMap(([, value]) => value as string[]),
  );
}

describe('message catalogues', () => {
  const englishKeys = Object.keys(english).sort();

  it.each(languages)('%s has every English key and no other', (language) => {
    expect(Object.keys(catalogues[language]!).sort()).toEqual(englishKeys);
  });

  it.each(languages.filter((l) => l !== 'en'))('%s keeps every parameter of the English text', (language) => {
    const missing = englishKeys.flatMap((key) => {
      const own = params(catalogues[language]![key] ?? '');
      return [...params(english[key]!)].filter((p) => !own.has(p)).map((p) => `${key}: {${p}}`);
    });
    expect(missing).toEqual([]);
  });

  it.each(languages.filter((l) => l !== 'en' && l !== 'ja'))('%s has plural forms where English has them', (language) => {
    const wrong = englishKeys.filter((key) => {
      const forms = english[key]!.split('|').length;
      const own = catalogues[language]![key]!.split('|').length;
      if (forms === 1) return own !== 1;
      return language === 'pl' ? own !== 3 && own !== forms : own !== forms;
    });
    expect(wrong).toEqual([]);
  });

  it.each(languages.filter((l) => l !== 'en'))('%s is translated, not copied', (language) => {
    const long = englishKeys.filter((key) => /[a-z]{4,} [a-z]{3,} [a-z]{3,}/.test(english[key]!));
    const copied = long.filter((key) => catalogues[language]![key] === english[key]);
    expect(copied).toEqual([]);
  });

  it('holds every key the page uses, in all nine languages', () => {
    const used = [...keysUsed().keys(), ...keysBuilt()];
    expect(used.length).toBeGreaterThan(300);
    for (const language of languages) {
      expect(used.filter((key) => !Object.hasOwn(catalogues[language]!, key))).toEqual([]);
    }
  });
});

describe('choosing the language', () => {
  it.each([
    [['pt_PT'], 'pt-BR'],
    [['de-AT'], 'de'],
    [['zh-CN'], 'en'],
    [['fr-CA', 'en'], 'fr'],
    [['zh-CN', 'pl_PL.UTF-8'], 'pl'],
    [['PT-br'], 'pt-BR'],
    [['en_GB@euro', 'de'], 'en'],
    [[], 'en'],
  ])('a computer preferring %j gets %s', (preferred, code) => {
    expect(computerLanguage(preferred)).toBe(code);
  });

  it('a stored choice wins only when it names one of the nine', () => {
    expect(startLanguage('ja', ['de'])).toBe('ja');
    expect(startLanguage('xx', ['de'])).toBe('de');
    expect(startLanguage(null, ['el-GR'])).toBe('el');
  });
});

describe('plural rules', () => {
  it.each([
    ['pl', 3, 22, 1],
    ['pl', 3, 12, 2],
    ['pl', 3, 1, 0],
    ['pl', 3, 5, 2],
    ['pl', 3, 104, 1],
    ['pl', 4, 0, 0],
    ['pl', 4, 1, 1],
    ['pl', 4, 3, 2],
    ['pl', 2, 5, 1],
    ['fr', 2, 0, 0],
    ['fr', 2, 1, 0],
    ['fr', 2, 2, 1],
    ['en', 2, 0, 1],
    ['en', 2, 1, 0],
    ['en', 3, 0, 0],
    ['en', 3, 1, 1],
    ['en', 3, 7, 2],
    ['pt-BR', 2, 0, 1],
    ['pt-BR', 2, 1, 0],
    ['pl', 4, 22, 2],
    ['pl', 4, 25, 3],
    ['pl', 4, 112, 3],
    ['pl', 3, 1000000, 2],
    ['fr', 3, 0, 0],
    ['fr', 2, 1000000, 1],
    ['ja', 3, 1, 1],
    ['ja', 2, 1, 0],
    ['de', 3, 2, 2],
  ])('%s with %i forms picks form %i for %i', (language, forms, count, index) => {
    expect(pluralIndex(language, forms, count)).toBe(index);
  });

  it('renders the chosen form with its parameters', () => {
    expect(translateIn('pl', 'host.stale', { count: 22 })).toBe('22 rekordy zmieniły się, odkąd je odczytano.');
    expect(translateIn('fr', 'host.stale', { count: 0 })).toBe('0 fiche a changé depuis que vous l’avez lue.');
    expect(translateIn('ja', 'host.stale', { count: 2 })).toBe('読み込んだ後に 2 件のレコードが変更されました。');
  });
});
