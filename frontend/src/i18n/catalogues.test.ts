import { describe, expect, it } from 'vitest';
import { catalogues, pickLanguage } from './index';

function keysOf(value: unknown, prefix = ''): string[] {
  if (typeof value !== 'object' || value === null) return [prefix];
  return Object.entries(value).flatMap(([k, v]) => keysOf(v, prefix ? `${prefix}.${k}` : k));
}

describe('message catalogues', () => {
  const english = keysOf(catalogues.en).sort();

  it.each(Object.keys(catalogues))('%s has every English key and no other', (language) => {
    expect(keysOf(catalogues[language]).sort()).toEqual(english);
  });

  it.each([
    ['de-AT', 'de'],
    ['pt', 'pt-BR'],
    ['pt-BR', 'pt-BR'],
    ['zh-CN', 'en'],
    [undefined, 'en'],
  ])('picks %s as %s', (tag, language) => {
    expect(pickLanguage(tag)).toBe(language);
  });
});
