// Every message key the back end can send is in all nine catalogues, under "engine.".
import { describe, expect, it } from 'vitest';
import { catalogues, languages } from './index';

// The back end's sources, read as text; its tests and their helpers are left out (they build keys of their own).
const sources = import.meta.glob(
  ['../../../{core,app,shell,net,import,cloud}/**/*.{cpp,hpp}', '!../../../**/*_test.cpp', '!../../../**/*_testing.hpp', '!../../../**/build/**'],
  { query: '?raw', import: 'default', eager: true },
) as Record<string, string>;

// Keys appear as the first argument of said(...) or Said{...}, as a key chosen into a variable,
// as a key handed on with its parameters, or in the lookup tables that turn a kind into its key
// (the families listed here).
const written = [
  /\bsaid\(\s*"([a-z][A-Za-z]*\.[A-Za-z.]+)"/g,
  /\bSaid\{\s*"([a-z][A-Za-z]*\.[A-Za-z.]+)"/g,
  /\bkey = "([a-z][A-Za-z]*\.[a-z][A-Za-z.]*)"/g,
  /"((?:expects|fs|stepKind)\.[a-z][A-Za-z]*)"/g,
  /"([a-z][A-Za-z]*\.[a-z][A-Za-z.]*)",\s*\{\{/g,
];

// Keys are also handed to helpers of a file's own (a refusal's text and key, a message made from a key and
// a name), in no one form; any quoted name of a family the back end's messages use counts as a key.
const quoted = /"([a-z][A-Za-z]*\.[a-z][A-Za-z]*(?:\.[a-z][A-Za-z]*)*)"/g;
const families = new Set(
  Object.keys(catalogues.en!)
    .filter((key) => key.startsWith('engine.'))
    .map((key) => key.split('.')[1]!),
);

function engineKeys(): Map<string, string> {
  const keys = new Map<string, string>();
  for (const [file, text] of Object.entries(sources)) {
    const where = file.replace('../../../', '');
    for (const pattern of written) {
      for (const m of text.matchAll(pattern)) keys.set(m[1]!, where);
    }
    for (const m of text.matchAll(quoted)) {
      if (families.has(m[1]!.split('.')[0]!) && !keys.has(m[1]!)) keys.set(m[1]!, where);
    }
  }
  return keys;
}

// The in-browser engine's own sources: it stands in for the back end, so it sends only the keys the
// back end sends.
const browserSources = import.meta.glob(['../engine/browser/**/*.ts', '!../engine/browser/**/*.test.ts'], {
  query: '?raw',
  import: 'default',
  eager: true,
}) as Record<string, string>;
const quotedInPage = /'([a-z][A-Za-z]*\.[a-z][A-Za-z]*(?:\.[a-z][A-Za-z]*)*)'/g;

describe('messages of the back end', () => {
  const keys = engineKeys();

  it('finds the keys in the sources', () => {
    expect(keys.has('value.wrongType')).toBe(true);
    expect(keys.has('fs.nfs')).toBe(true);
    // Handed to helpers: a refusal of one's own account, a form's opening macro that is gone.
    expect(keys.has('people.deleteSelf')).toBe(true);
    expect(keys.has('design.openedNoMacro')).toBe(true);
    expect(keys.has('messages.noOriginal')).toBe(true);
  });

  it.each(languages)('%s has every key the back end sends', (language) => {
    const missing = [...keys].filter(([key]) => !Object.hasOwn(catalogues[language]!, `engine.${key}`));
    expect(missing.map(([key, file]) => `${key} (${file})`)).toEqual([]);
  });

  it('has every key the in-browser engine sends', () => {
    const strays: string[] = [];
    for (const [file, text] of Object.entries(browserSources)) {
      for (const m of text.matchAll(quotedInPage)) {
        if (families.has(m[1]!.split('.')[0]!) && !keys.has(m[1]!)) strays.push(`${m[1]} (${file.replace('../', '')})`);
      }
    }
    expect(strays).toEqual([]);
  });
});
