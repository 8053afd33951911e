import { describe, expect, it } from 'vitest';
import { choose, fromFieldType, newWorkingType, normaliseShown, sameType, setCurrencyPlaces, stripOwnName, toFieldType, typeWords } from './fieldTypes';
import { moved, newFieldOf, newTableFields, readRegionalValue, startingValue } from './designerSteps';
import { orList, ruleWords, rulesToSave, type Rule } from './ruleWords';
import { translateIn } from '../../i18n';
import type { FieldType, Value } from '../../wire/protocol';

const en = (key: string, params?: Record<string, string | number>) => translateIn('en', key, params);
const state = (kind = newWorkingType()) => ({ type: kind, variable: false, calculated: false });

describe('the working type of the picker', () => {
  it('sends a text of longest 0 or none without a limit', () => {
    expect(toFieldType({ ...newWorkingType(), maxLen: 0 })).toEqual({ kind: 'text', max_len: null });
    expect(toFieldType({ ...newWorkingType(), maxLen: 12 })).toEqual({ kind: 'text', max_len: 12 });
  });

  it('keeps a decimal scale when currency is chosen and raises it for more places shown', () => {
    const decimal = choose(state({ ...newWorkingType(), kind: 'decimal', scale: 2 }), 'currency', false).type;
    expect(decimal.scale).toBe(2);
    expect(decimal.currency).not.toBeNull();
    expect(setCurrencyPlaces(decimal, 3).scale).toBe(3);
    expect(setCurrencyPlaces(decimal, 7).currency?.places).toBe(4);
    expect(setCurrencyPlaces({ ...decimal, scale: 4 }, 1).scale).toBe(4);
  });

  it('resets the scale to 4 when decimal is chosen from another kind and clears currency on a plain kind', () => {
    const fromText = choose(state({ ...newWorkingType(), scale: 7 }), 'decimal', false).type;
    expect(fromText).toMatchObject({ kind: 'decimal', scale: 4, currency: null });
    const cur = choose(state(), 'currency', false).type;
    expect(choose(state(cur), 'number', false).type.currency).toBeNull();
  });

  it('turns memo into text when variable is chosen, and keeps kinds a variable can hold', () => {
    const memo = choose(state({ ...newWorkingType(), kind: 'memo' }), 'variable', true);
    expect(memo).toMatchObject({ variable: true, type: { kind: 'text' } });
    expect(choose(state({ ...newWorkingType(), kind: 'date' }), 'variable', true).type.kind).toBe('date');
    expect(choose(memo, 'integer', true).variable).toBe(false);
  });

  it('reads a FieldType back and compares types with a missing currency as null', () => {
    const t: FieldType = { kind: 'decimal', scale: 2, currency: null };
    expect(toFieldType(fromFieldType(t))).toEqual({ kind: 'decimal', scale: 2, currency: null });
    expect(sameType(t, { kind: 'decimal', scale: 2, currency: null })).toBe(true);
    expect(sameType(t, { kind: 'decimal', scale: 3, currency: null })).toBe(false);
  });

  it.each([
    [{ separator: true, date: 'day' as const }, { kind: 'date' as const }, {}],
    [{ date: 'year' as const }, { kind: 'number' as const }, {}],
    [{ date: 'year' as const }, { kind: 'date' as const }, { date: 'year' }],
    [{ separator: false }, { kind: 'integer' as const }, { separator: false }],
    [{ separator: false }, { kind: 'decimal' as const, scale: 2, currency: { symbol: '$', after: false, places: 2, brackets: false } }, {}],
  ])('normalises the look %j on %j', (shown, type, sent) => {
    expect(normaliseShown(shown, type)).toEqual(sent);
  });

  it.each([
    [{ kind: 'text', max_len: null }, false, 'text'],
    [{ kind: 'text', max_len: 40 }, false, 'text of up to 40 characters'],
    [{ kind: 'decimal', scale: 2, currency: { symbol: '£', after: false, places: 2, brackets: false } }, false, 'amounts in £'],
    [{ kind: 'decimal', scale: 3, currency: null }, false, 'decimals with 3 places'],
    [{ kind: 'date' }, true, 'calculated dates'],
  ] as [FieldType, boolean, string][])('words %j', (type, calculated, words) => {
    expect(typeWords(en, type, calculated)).toBe(words);
  });

  it.each([
    ['Total = [Price] * 2', '[Price] * 2'],
    ['[total] = 1', '1'],
    ['[a]]b] = 1', '1'],
    ['Total == 1', 'Total == 1'],
    ['Total => 1', 'Total => 1'],
    ['Other = 1', 'Other = 1'],
  ])('strips the own name from %j', (formula, left) => {
    expect(stripOwnName(formula, { ident: 'total', display_name: formula.startsWith('[a]') ? 'a]b' : 'Total' })).toBe(left);
  });
});

describe('the designer steps', () => {
  it('makes a new table of the named rows only', () => {
    expect(newTableFields([{ name: '  ', type: newWorkingType() }])).toEqual([]);
    expect(
      newTableFields([
        { name: ' Name ', type: newWorkingType() },
        { name: '', type: newWorkingType() },
      ]),
    ).toEqual([{ display_name: 'Name', field_type: { kind: 'text', max_len: null }, required: false, unique: false }]);
  });

  it('sends a calculated field with its formula and without required or a starting value', () => {
    const form = {
      name: 'Total',
      type: { ...newWorkingType(), kind: 'number' as const },
      required: true,
      unique: false,
      calculated: true,
      formula: '[Qty] * 2',
      starts: '5',
      startsNow: false,
    };
    expect(newFieldOf(form)).toEqual({
      display_name: 'Total',
      field_type: { kind: 'number' },
      required: false,
      unique: false,
      formula: '[Qty] * 2',
      default_value: null,
    });
    expect(newFieldOf({ ...form, calculated: false })).toMatchObject({
      required: true,
      formula: null,
      default_value: { default: 'value', value: { type: 'number', value: 5 } },
    });
  });

  it.each([
    ['date', { default: 'today' }],
    ['time', { default: 'now' }],
    ['timestamp', { default: 'now' }],
    ['text', { default: 'value', value: { type: 'text', value: '5' } }],
    ['integer', { default: 'value', value: { type: 'integer', value: 5 } }],
  ] as [FieldType['kind'], unknown][])('starts a new %s field as now only where the type can', (kind, starts) => {
    const form = {
      name: 'When',
      type: { ...newWorkingType(), kind },
      required: false,
      unique: false,
      calculated: false,
      formula: '',
      starts: '5',
      startsNow: true,
    };
    expect(newFieldOf(form).default_value).toEqual(starts);
  });

  it.each([
    ['', { kind: 'integer' }, null],
    ['12', { kind: 'integer' }, { type: 'integer', value: 12 }],
    ['12x', { kind: 'integer' }, { type: 'text', value: '12x' }],
    ['1.50', { kind: 'decimal', scale: 2, currency: null }, { type: 'decimal', value: '1.50' }],
    ['2024-02-01T10:00', { kind: 'timestamp' }, { type: 'timestamp', value: '2024-02-01 10:00' }],
  ] as [string, FieldType, unknown][])('reads the starting value %j', (text, type, value) => {
    const got = startingValue(text, type);
    expect(got === null ? null : (got as { value: unknown }).value).toEqual(value);
  });

  it.each([
    ['de-DE', 'Ja', { kind: 'boolean' }, { type: 'boolean', value: true }],
    ['de-DE', 'nein', { kind: 'boolean' }, { type: 'boolean', value: false }],
    ['de-DE', '12,50', { kind: 'decimal', scale: 2, currency: null }, { type: 'decimal', value: '12.50' }],
    ['de-DE', '1.234,5', { kind: 'number' }, { type: 'number', value: 1234.5 }],
    ['de-DE', '12.50', { kind: 'decimal', scale: 2, currency: null }, { type: 'decimal', value: '12.50' }],
    ['en-IN', '1,00,000', { kind: 'integer' }, { type: 'integer', value: 100000 }],
    ['de-CH', '1’234.50', { kind: 'decimal', scale: 2, currency: null }, { type: 'decimal', value: '1234.50' }],
    // What reads in no form is sent as it was typed, for the engine to refuse in its words.
    ['de-DE', 'vielleicht', { kind: 'boolean' }, { type: 'text', value: 'vielleicht' }],
    ['en-US', '12,50', { kind: 'decimal', scale: 2, currency: null }, { type: 'text', value: '12,50' }],
  ] as [string, string, FieldType, Value][])('%s: reads the starting value %j as the region writes it', (region, text, type, value) => {
    expect(readRegionalValue(text, type, region, { yes: 'Ja', no: 'Nein' })).toEqual(value);
  });

  it('swaps a field with its neighbour and ignores moves past either end', () => {
    expect(moved(['a', 'b', 'c'], 1, -1)).toEqual(['b', 'a', 'c']);
    expect(moved(['a', 'b', 'c'], 0, -1)).toBeNull();
    expect(moved(['a', 'b', 'c'], 2, 1)).toBeNull();
  });
});

describe('the wording of rules', () => {
  const v = (value: string) => ({ type: 'text' as const, value });
  it.each([
    [{ rule: 'between', from: { type: 'integer', value: 1 }, to: { type: 'integer', value: 9 } }, 'has to be between 1 and 9'],
    [{ rule: 'between', from: { type: 'integer', value: 1 }, to: null }, 'cannot be less than 1'],
    [{ rule: 'between', from: null, to: { type: 'integer', value: 9 } }, 'cannot be more than 9'],
    [{ rule: 'between', from: null, to: null }, 'has no range'],
    [{ rule: 'one_of', values: [v('a')] }, 'has to be one of a'],
    [{ rule: 'one_of', values: [v('a'), v('b'), v('c')] }, 'has to be one of a, b or c'],
    [{ rule: 'one_of', values: [v('a'), v('b')], several: true }, 'can hold several of a or b, one on each line'],
    [{ rule: 'one_of', values: [] }, 'has to be one of nothing'],
    [{ rule: 'one_of', values: [], from: { table: 'colours', only: true } }, 'has to be one of the values listed in Colours'],
    [{ rule: 'one_of', values: [], from: { table: 'colours', field: 'name' } }, 'offers the values listed in Colours'],
    [{ rule: 'must_be_true', formula: '[Qty] > 0' }, 'has to satisfy [Qty] > 0'],
  ] as [Rule, string][])('words %j', (rule, words) => {
    expect(ruleWords(en, rule, () => 'Colours')).toBe(words);
  });

  it('joins an empty list as nothing and one value alone', () => {
    expect(orList(en, [])).toBe('');
    expect(orList(en, ['x'])).toBe('x');
  });

  it('leaves empty rules out when saving and drops blank lines', () => {
    const rules: Rule[] = [
      { rule: 'between', from: null, to: null },
      { rule: 'one_of', values: [v(''), v('a'), v('  ')] },
      { rule: 'one_of', values: [v(' ')] },
      { rule: 'one_of', values: [v('x')], from: { table: 'colours', field: 'name' } },
      { rule: 'must_be_true', formula: '  ' },
    ];
    expect(rulesToSave(rules)).toEqual([
      { rule: 'one_of', values: [v('a')], from: null },
      { rule: 'one_of', values: [], from: { table: 'colours', field: 'name' } },
    ]);
  });
});
