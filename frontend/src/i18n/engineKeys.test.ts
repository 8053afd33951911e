// Every message key the back end can send is in all nine catalogues, under "engine.".
import { describe, expect, it } from 'vitest';
import { catalogues, languages } from './index';

// The back end's sources, read as text; its tests are left out (they build keys of their own).
const sources = import.meta.glob(
  [
    '../../../{core,app,shell,net,import,cloud}/**/*.{cpp,hpp}',
    '!../../../**/*_test.cpp',
    '!../../../**/build/**',
  ],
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

function engineKeys(): Map<string, string> {
  const keys = new Map<string, string>();
  for (const [file, text] of Object.entries(sources)) {
    for (const pattern of written) {
      for (const m of text.matchAll(pattern)) keys.set(m[1]!, file.replace('../../../', ''));
    }
  }
  return keys;
}

describe('messages of the back end', () => {
  const keys = engineKeys();

  it('finds the keys in the sources', () => {
    expect(keys.has('value.wrongType')).toBe(true);
    expect(keys.has('fs.nfs')).toBe(true);
  });

  it.each(languages)('%s has every key the back end sends', (language) => {
    const missing = [...keys].filter(([key]) => !Object.hasOwn(catalogues[language]!, `engine.${key}`));
    expect(missing.map(([key, file]) => `${key} (${file})`)).toEqual([]);
  });
});
