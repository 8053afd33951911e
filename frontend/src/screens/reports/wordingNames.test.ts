import { describe, expect, it } from 'vitest';
import type { FieldDef } from '../../wire/protocol';
import { shownWording, storedWording, unknownPlaceholders } from './wordingNames';

const field = (ident: string, display_name: string) => ({ ident, display_name, field_type: { kind: 'text' } }) as unknown as FieldDef;
const fields = [field('name', 'NAME'), field('f_city', 'Home town'), field('a', 'Twin'), field('b', 'twin'), field('odd', 'a{b}')];

describe('a wording with fields named as the person knows them', () => {
  it.each([
    // [kept, shown]
    ['Dear {name},', 'Dear {NAME},'],
    ['{f_city}\n{name}', '{Home town}\n{NAME}'],
    // Two fields of one name, and a name that cannot stand in braces, keep their idents.
    ['{a} {b} {odd}', '{a} {b} {odd}'],
    ['{nosuchfield} {} { name', '{nosuchfield} {} { name'],
  ])('keeps %j and shows %j', (kept, shown) => {
    expect(shownWording(kept, fields)).toBe(shown);
    expect(storedWording(shown, fields)).toBe(kept);
  });

  it('takes a name in any case or with spaces around it, and an ident as written', () => {
    expect(storedWording('{name} { home TOWN } {f_city} {Name}', fields)).toBe('{name} {f_city} {f_city} {name}');
  });

  it('points out, once each, the braces that name no field', () => {
    expect(unknownPlaceholders('{nosuchfield} {NAME} {} {\n} {nosuchfield} {Twin} {a}', fields)).toEqual(['{nosuchfield}', '{Twin}']);
    expect(unknownPlaceholders('Dear {Home town}, { an open brace', fields)).toEqual([]);
  });
});
