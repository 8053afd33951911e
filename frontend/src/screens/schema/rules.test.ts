import { describe, expect, it } from 'vitest';
import type { FieldDef, TableDef, Value } from '../../wire/protocol';
import { renderSaid } from '../../engine/said';
import { tEnglish as en } from '../../i18n';
import { ruleWords, type Rule } from './ruleWords';
import { brokenRule, typePlural } from './ruleSaid';
import { checkSeveralRule, checkSeveralText, MOST_SEVERAL_VALUES, severalListOf, tidySeveralText } from './severalValues';
import { problemText, ruleProblem } from './ruleProblems';
import { readWorking, rulesRefusal } from './ruleEditing';
import { compareForRule, firstBrokenRule, recordKeepsRule, scaledWhole } from './ruleTests';
import { fieldDef, tableDef } from '../../testing/records';

const text = (value: string): Value => ({ type: 'text', value });
const int = (value: number): Value => ({ type: 'integer', value });
const dec = (value: string): Value => ({ type: 'decimal', value });
const field = (kind: FieldDef['field_type'], rules: Rule[] = []): FieldDef => fieldDef({ ident: 'f', display_name: 'Colour', field_type: kind, rules });
const colours: Rule = { rule: 'one_of', values: [text('Red'), text('Blue')], several: true, from: null };
const colour = field({ kind: 'text', max_len: null }, [colours]);

describe('the wording of rules', () => {
  it.each<[string, Rule, string]>([
    ['one value alone', { rule: 'one_of', values: [text('a')] }, 'has to be one of a'],
    ['three values with or', { rule: 'one_of', values: [text('a'), text('b'), text('c')] }, 'has to be one of a, b or c'],
    ['no values', { rule: 'one_of', values: [] }, 'has to be one of nothing'],
    ['a table list', { rule: 'one_of', values: [], from: { table: 'kinds', field: 'value', only: true } }, 'has to be one of the values listed in Kinds'],
    ['a range with one end', { rule: 'between', from: null, to: int(10) }, 'cannot be more than 10'],
  ])('words %s', (_, rule, words) => {
    expect(ruleWords(en, rule, () => 'Kinds')).toBe(words);
  });
});

describe('the message of a broken rule', () => {
  const qty = { display_name: 'Qty' };
  it.each<[string, Rule, string, string, string | null]>([
    ['a range', { rule: 'between', from: int(1), to: int(10) }, 'rule.between', "'Qty' has to be between 1 and 10", "'Qty' has to be between 1 and 10"],
    ['a bottom', { rule: 'between', from: int(1), to: null }, 'rule.atLeast', "'Qty' cannot be less than 1", "'Qty' cannot be less than 1"],
    ['a top', { rule: 'between', from: null, to: int(10) }, 'rule.atMost', "'Qty' cannot be more than 10", "'Qty' cannot be more than 10"],
    ['no ends', { rule: 'between', from: null, to: null }, 'rule.noRange', "'Qty' has no range", "'Qty' has no range"],
    ['a list', { rule: 'one_of', values: [int(1), int(2), int(3)] }, 'rule.oneOf', "'Qty' has to be one of 1, 2 or 3", "'Qty' has to be one of 1, 2, 3"],
    ['several values', { ...colours }, 'rule.severalOf', "Each line of 'Qty' has to be one of Red or Blue", "Each line of 'Qty' has to be one of Red, Blue"],
    [
      'a table list',
      { rule: 'one_of', values: [], from: { table: 'k', field: 'v' } },
      'rule.oneOf',
      "'Qty' takes its values from a list kept in a table",
      null,
    ],
    ['a formula', { rule: 'must_be_true', formula: '[Qty] > 0' }, 'rule.mustBeTrue', "'Qty' has to satisfy [Qty] > 0", "'Qty' has to satisfy [Qty] > 0"],
  ])('gives %s its key, English text and translated Said', (_, rule, key, english, shown) => {
    const broken = brokenRule(rule, qty);
    expect(broken.said.key).toBe(key);
    expect(broken.message).toBe(english);
    // A list kept in a table names no values; its records are checked by the engine alone.
    if (shown !== null) expect(renderSaid(en, broken.said)).toBe(shown);
  });

  it('lists the values as numbered parameters with their count', () => {
    expect(brokenRule({ rule: 'one_of', values: [text('a'), { type: 'null' }, { type: 'boolean', value: true }] }, qty).said.params).toEqual({
      field: 'Qty',
      count: '3',
      'values.1': 'a',
      'values.2': 'null',
      'values.3': 'true',
    });
  });
});

describe('several values of a list', () => {
  it('takes the first typed list that holds several values', () => {
    const f = field({ kind: 'text', max_len: null }, [
      { rule: 'one_of', values: [text('x')], several: true, from: { table: 't', field: 'v' } },
      { rule: 'one_of', values: [text('y')] },
      colours,
    ]);
    expect(severalListOf(f)).toEqual(colours.rule === 'one_of' ? colours.values : []);
    expect(severalListOf(field({ kind: 'text', max_len: null }, [{ rule: 'one_of', values: [text('y')] }]))).toBeNull();
  });

  it.each<[string, string, string | null, string | null]>([
    ['lines on the list', 'Blue\nRed\nBlue', null, null],
    ['a blank text', '  ', null, null],
    ['a last empty line', 'Red\n', 'rule.emptyLine', "'Colour' has an empty line: each line has to be one of Red or Blue."],
    ['a line off the list', 'Red\nGreen', 'rule.lineNotOnList', "'Colour' cannot hold 'Green': each line has to be one of Red or Blue."],
    ['a carriage return kept in its line', 'Red\r\nBlue', 'rule.lineNotOnList', "'Colour' cannot hold 'Red\r': each line has to be one of Red or Blue."],
  ])('checks %s', (_, value, key, message) => {
    const refusal = checkSeveralText(colour, text(value));
    expect(refusal?.said.key ?? null).toBe(key);
    expect(refusal?.message ?? null).toBe(message);
  });

  it('gives the line and the list in the Said', () => {
    expect(checkSeveralText(colour, text('Green'))?.said.params).toEqual({ field: 'Colour', line: 'Green', count: '2', 'values.1': 'Red', 'values.2': 'Blue' });
    expect(checkSeveralText(colour, int(3))).toBeNull();
  });

  it('tidies a text into list order, each value once', () => {
    expect(tidySeveralText(colour, text('Blue\nRed\nBlue'))).toEqual(text('Red\nBlue'));
    expect(tidySeveralText(field({ kind: 'text', max_len: null }), text('b\na'))).toEqual(text('b\na'));
  });
});

describe('the check of a several-values rule before saving', () => {
  const several = (values: Value[], from: Rule extends never ? never : { table: string; field: string } | null = null): Rule => ({
    rule: 'one_of',
    values,
    several: true,
    from,
  });
  const many = (n: number) => Array.from({ length: n }, (_, i) => text(`v${i}`));
  it.each<[string, Rule, FieldDef['field_type'], string | null, Record<string, string> | null]>([
    [
      'on a whole-number field, even from a table',
      several([], { table: 't', field: 'v' }),
      { kind: 'integer' },
      'rules.severalNotText',
      { field: 'Colour', holds: 'whole numbers', holdsKey: 'holds.integer' },
    ],
    ['a table list with any values', several(many(300), { table: 't', field: 'v' }), { kind: 'text', max_len: null }, null, null],
    ['the most values', several(many(MOST_SEVERAL_VALUES)), { kind: 'memo' }, null, null],
    ['one value too many', several(many(MOST_SEVERAL_VALUES + 1)), { kind: 'text', max_len: null }, 'rules.severalTooMany', { max: '200', count: '201' }],
    ['a blank value before a broken line', several([text('a\nb'), text('  ')]), { kind: 'text', max_len: null }, 'rules.severalEmptyValue', {}],
    ['a null value', several([{ type: 'null' }]), { kind: 'text', max_len: null }, 'rules.severalEmptyValue', {}],
    ['a value over two lines', several([text('Red\r\nBlue')]), { kind: 'text', max_len: null }, 'rules.severalLineBreak', { value: 'Red' }],
    ['a list of one value each', several([text('Red'), text('Blue')]), { kind: 'text', max_len: null }, null, null],
  ])('%s', (_, rule, type, key, params) => {
    const refusal = checkSeveralRule(rule, field(type));
    expect(refusal?.said.key ?? null).toBe(key);
    if (params) expect(refusal?.said.params).toEqual(params);
  });

  it('names what a field holds in English and translates it through its own key', () => {
    const refusal = checkSeveralRule(several([text('a')]), field({ kind: 'decimal', scale: 2, currency: null }));
    expect(refusal?.message).toBe("only a text or long text field can hold several values, and 'Colour' holds exact amounts with 2 decimal places");
    expect(renderSaid(en, refusal!.said)).toBe(refusal!.message);
    expect(typePlural({ kind: 'text', max_len: 1 })).toBe('text of up to 1 character');
  });
});

describe('rules that cannot be saved', () => {
  it.each<[string, Rule, FieldDef['field_type'], string | null]>([
    ['a range on a yes-or-no field', { rule: 'between', from: int(1), to: null }, { kind: 'boolean' }, "'Colour' is a yes-or-no field, so it has no range."],
    ['a range with no ends', { rule: 'between', from: null, to: null }, { kind: 'integer' }, "a range for 'Colour' needs a bottom, a top, or both."],
    ['a typed list with nothing in it', { rule: 'one_of', values: [] }, { kind: 'text', max_len: null }, "a list for 'Colour' needs something in it."],
    ['a blank formula', { rule: 'must_be_true', formula: '  ' }, { kind: 'text', max_len: null }, "a rule for 'Colour' needs a formula."],
    ['an empty list kept in a table', { rule: 'one_of', values: [], from: { table: 't', field: 'v' } }, { kind: 'text', max_len: null }, null],
    ['a range with a top', { rule: 'between', from: null, to: int(3) }, { kind: 'integer' }, null],
  ])('finds %s', (_, rule, type, message) => {
    const problem = ruleProblem(rule, field(type));
    expect(problem ? problemText(problem) : null).toBe(message);
  });
});

describe("the rules editor's refusal before saving", () => {
  const qty = field({ kind: 'integer' });
  it('keeps an empty rule as typed so it is refused instead of dropped', () => {
    const rules = readWorking(
      [
        { rule: 'between', from: '', to: '' },
        { rule: 'one_of', lines: ' \n', several: false, from: null },
      ],
      qty.field_type,
    );
    expect(rules).toEqual([
      { rule: 'between', from: null, to: null },
      { rule: 'one_of', values: [], from: null },
    ]);
    expect(rulesRefusal(rules, qty, en)).toBe("a range for 'Colour' needs a bottom, a top, or both.");
    expect(rulesRefusal(rules.slice(1), qty, en)).toBe("a list for 'Colour' needs something in it.");
  });

  it('words a several-values refusal as the engine would, and passes rules that can be saved', () => {
    const long = readWorking([{ rule: 'one_of', lines: 'a\n\nb', several: true, from: null }], { kind: 'memo' });
    expect(long).toEqual([{ rule: 'one_of', values: [text('a'), text('b')], several: true, from: null }]);
    expect(rulesRefusal(long, field({ kind: 'memo' }), en)).toBeNull();
    const many = [{ rule: 'one_of' as const, values: Array.from({ length: 201 }, (_, i) => text(String(i))), several: true, from: null }];
    expect(rulesRefusal(many, colour, en)).toBe('a list that can hold several values can have up to 200 values, and this has 201');
  });
});

describe('testing a rule on a record', () => {
  const money = field({ kind: 'decimal', scale: 2, currency: null });
  const table: TableDef = tableDef({
    ident: 't',
    display_name: 'T',
    fields: [fieldDef({ ident: 'qty', display_name: 'Qty', field_type: { kind: 'integer' } })],
  });
  const qty = table.fields[0]!;

  it('reads decimals at the field scale, cutting a longer fraction', () => {
    expect(scaledWhole('10.005', 2)).toBe(1000n);
    expect(scaledWhole('-0.5', 2)).toBe(-50n);
    expect(scaledWhole('abc', 2)).toBeNull();
    expect(compareForRule(dec('10.005'), dec('10.00'), money)).toBe(0);
    expect(compareForRule(dec('9.99'), dec('10'), money)).toBeLessThan(0);
    expect(compareForRule(int(9), int(10), qty)).toBeLessThan(0);
    expect(compareForRule(text('9'), text('10'), field({ kind: 'text', max_len: null }))).toBeGreaterThan(0);
  });

  it.each<[string, Rule, FieldDef, Value | undefined, boolean]>([
    ['a range on a decimal of scale 2 cuts 10.005 to 10.00', { rule: 'between', from: null, to: dec('10.00') }, money, dec('10.005'), true],
    ['a value above the top', { rule: 'between', from: null, to: dec('10.00') }, money, dec('10.01'), false],
    ['a value below the bottom', { rule: 'between', from: int(1), to: null }, qty, int(0), false],
    ['a missing value', { rule: 'between', from: int(1), to: int(2) }, qty, undefined, true],
    ['a null value', { rule: 'one_of', values: [int(1)] }, qty, { type: 'null' }, true],
    ['a value on the list', { rule: 'one_of', values: [int(1), int(2)] }, qty, int(2), true],
    ['a value off the list', { rule: 'one_of', values: [int(1), int(2)] }, qty, int(3), false],
    ['any value under a table list', { rule: 'one_of', values: [], from: { table: 'k', field: 'v', only: true } }, qty, int(3), true],
    ['several lines on the list', colours, colour, text('Blue\nRed'), true],
    ['a line off the several list', colours, colour, text('Red\nGreen'), false],
  ])('%s', (_, rule, f, value, keeps) => {
    expect(recordKeepsRule(rule, f, value === undefined ? {} : { [f.ident]: value }, table)).toBe(keeps);
  });

  it.each<[string, Value | undefined, boolean]>([
    ['true', int(5), true],
    ['false', int(0), false],
    ['null', undefined, true],
  ])('works a formula out in the page: %s', (_, value, keeps) => {
    const rule: Rule = { rule: 'must_be_true', formula: '[Qty] > 0' };
    expect(recordKeepsRule(rule, qty, value ? { qty: value } : {}, table)).toBe(keeps);
  });

  it('passes a formula that works out to a number other than 0 and finds the first broken rule', () => {
    expect(recordKeepsRule({ rule: 'must_be_true', formula: '[Qty] - 2' }, qty, { qty: int(3) }, table)).toBe(true);
    expect(recordKeepsRule({ rule: 'must_be_true', formula: '[Qty] - 2' }, qty, { qty: int(2) }, table)).toBe(false);
    const ruled = fieldDef({
      ...qty,
      rules: [
        { rule: 'between', from: int(0), to: null },
        { rule: 'one_of', values: [int(1)] },
      ],
    });
    expect(firstBrokenRule(ruled, { qty: int(4) }, table)).toEqual({ rule: 'one_of', values: [int(1)], several: false, from: null });
  });
});
