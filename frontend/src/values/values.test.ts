import { afterEach, describe, expect, it } from 'vitest';
import type { Currency, FieldDef, FieldType, Value } from '../wire/protocol';
import { wholeFromTyped, wholeInRange } from './whole';
import { dropGroupMarks, formatWhole, numberMarks } from './numbers';
import { localCurrency, readCurrencyTyped, roundDecimalText, showCurrency, showNumberAsCurrency } from './currency';
import { exampleDate, isRealIsoDate, languageShape, readTypedDate, shortTimestampText, showDateText, withPickedDate } from './dates';
import { readTyped, typingProblem } from './read';
import { readTimestamp } from './typedDates';
import { readClockTime } from './typedTimes';
import { editText, inputKind, inputMode, showValue } from './show';
import { dateShape, reloadDateShape, setDateShape } from './dateShape.svelte';
import { allDefaults, clockDefaults, numbers } from './defaults';
import { fieldDef } from '../testing/records';

const integer: FieldType = { kind: 'integer' };
const number: FieldType = { kind: 'number' };
const decimal2: FieldType = { kind: 'decimal', scale: 2, currency: null };
const dollars: Currency = { symbol: '$', after: false, places: 2, brackets: false };
const euro: Currency = { symbol: '€', after: true, places: 2, brackets: false };

afterEach(() => setDateShape('language'));

describe('whole numbers beyond 2^53', () => {
  it.each([
    ['9223372036854775807', true],
    ['9223372036854775808', false],
    ['-9223372036854775808', true],
    ['-9223372036854775809', false],
    ['', true],
    [' +12 ', true],
    ['1.0', false],
  ])('wholeInRange(%j) is %s', (text, ok) => expect(wholeInRange(text)).toBe(ok));

  it('keeps unsafe whole numbers as text', () => {
    expect(wholeFromTyped('9007199254740993')).toBe('9007199254740993');
    expect(wholeFromTyped(' 42 ')).toBe(42);
    expect(() => wholeFromTyped('4x')).toThrow();
  });

  it.each([
    ['en', '9223372036854775807', '9,223,372,036,854,775,807'],
    ['de', '9223372036854775807', '9.223.372.036.854.775.807'],
    ['fr', '-9007199254740993', '-9\u202f007\u202f199\u202f254\u202f740\u202f993'],
    ['ja', 1234, '1,234'],
  ])('formats %s %s digit for digit', (language, payload, shown) => {
    expect(formatWhole(payload, language)).toBe(shown);
  });
});

describe('number marks and group marks', () => {
  it.each([
    ['en', '.', ','],
    ['de', ',', '.'],
    ['fr', ',', '\u202f'],
    ['pl', ',', '\u00a0'],
    ['pt-BR', ',', '.'],
    ['ja', '.', ','],
  ])('%s writes decimals with %j and groups with %j', (language, decimal, group) => {
    expect(numberMarks(language)).toEqual({ decimal, group });
  });

  it.each([
    ['en', '1,234,567', true, '1234567'],
    ['en', '1,23', true, '1,23'],
    ['en', '-1,234.5', false, '-1234.5'],
    ['de', '1.234', true, '1234'],
    ['de', '1.234', false, '1.234'],
    ['fr', '1 234 567', true, '1234567'],
    ['pl', '12\u00a0345', true, '12345'],
  ])('%s: %j (whole only %s) becomes %j', (language, text, whole, out) => {
    expect(dropGroupMarks(text, language, whole)).toBe(out);
  });
});

describe('reading typed values', () => {
  const cases: [string, string, FieldType, Value | string][] = [
    ['en', '1,234', integer, { type: 'integer', value: 1234 }],
    ['en', '1,23', integer, 'notWhole'],
    ['en', '99999999999999999999', integer, 'tooBigWhole'],
    ['en', '9007199254740993', integer, { type: 'integer', value: '9007199254740993' }],
    ['de', '1.234', integer, { type: 'integer', value: 1234 }],
    // German: the point groups, the comma is the decimal sign; a lone point in a number is still its decimal point.
    ['de', '1.234', number, { type: 'number', value: 1.234 }],
    ['de', '-1.234,5', number, { type: 'number', value: -1234.5 }],
    ['de', '1,5e3', number, { type: 'number', value: 1500 }],
    ['de', '1,2,3', number, 'notNumber'],
    ['de', '1.234,50', decimal2, { type: 'decimal', value: '1234.50' }],
    ['de', '1234,50', decimal2, { type: 'decimal', value: '1234.50' }],
    ['de', ',5', decimal2, { type: 'decimal', value: '.5' }],
    ['de', '12.5', decimal2, { type: 'decimal', value: '12.5' }],
    ['de', '1,234', decimal2, 'tooManyPlaces'],
    ['de', '12.34,5', decimal2, 'notDecimal'],
    ['fr', '1 234,5', number, { type: 'number', value: 1234.5 }],
    ['en', '1e3', number, { type: 'number', value: 1000 }],
    ['en', 'abc', number, 'notNumber'],
    ['de', '1.234,56', { kind: 'decimal', scale: 2, currency: euro }, { type: 'decimal', value: '1234.56' }],
    ['de', '12.50', { kind: 'decimal', scale: 2, currency: euro }, { type: 'decimal', value: '12.50' }],
    ['en', '12.', decimal2, { type: 'decimal', value: '12.' }],
    ['en', '.5', decimal2, { type: 'decimal', value: '.5' }],
    ['en', '1.234', decimal2, 'tooManyPlaces'],
    ['en', '1,234.5', decimal2, { type: 'decimal', value: '1234.5' }],
    ['en', '12a', decimal2, 'notDecimal'],
    ['en', 'Y', { kind: 'boolean' }, { type: 'boolean', value: true }],
    ['en', 'TRUE', { kind: 'boolean' }, { type: 'boolean', value: true }],
    ['en', 'no', { kind: 'boolean' }, { type: 'boolean', value: false }],
    ['en', 'maybe', { kind: 'boolean' }, 'notYesNo'],
    ['en', '07:05', { kind: 'time' }, { type: 'time', value: '07:05:00' }],
    ['en', '7:05', { kind: 'time' }, { type: 'time', value: '07:05:00' }],
    ['en', '24:00', { kind: 'time' }, 'notTime'],
    ['en', '2026-03-09 7:05', { kind: 'timestamp' }, { type: 'timestamp', value: '2026-03-09 07:05:00' }],
    ['en', '2026-03-09T07:05:30', { kind: 'timestamp' }, { type: 'timestamp', value: '2026-03-09 07:05:30' }],
    ['de', '9.3.2026', { kind: 'date' }, { type: 'date', value: '2026-03-09' }],
    ['en', '3/9/2026', { kind: 'date' }, { type: 'date', value: '2026-03-09' }],
    ['en', '2/30/2026', { kind: 'date' }, 'notDate'],
    ['en', '  ', integer, { type: 'null' }],
    ['en', ' keep ', { kind: 'text', max_len: null }, { type: 'text', value: ' keep ' }],
  ];
  it.each(cases)('%s: %j in a %o field', (language, text, type, expected) => {
    const got = readTyped(text, type, language, { yes: 'Yes', no: 'No' });
    expect(got).toEqual(typeof expected === 'string' ? { problem: expected } : { value: expected });
  });

  it('takes the Yes word of the language', () => {
    expect(readTyped('ja', { kind: 'boolean' }, 'de', { yes: 'Ja', no: 'Nein' })).toEqual({ value: { type: 'boolean', value: true } });
  });

  it.each([
    // language, its words, typed, read as
    ['de', 'Ja', 'Nein', 'j', true],
    ['de', 'Ja', 'Nein', 'N', false],
    ['fr', 'Oui', 'Non', 'o', true],
    ['fr', 'Oui', 'Non', 'y', true],
    ['it', 'Sì', 'No', 's', true],
    // A first letter that English reads as the other answer, or that both words share, stays unread.
    ['xx', 'Nai', 'Ochi', 'n', false],
    ['xx', 'Nai', 'Ochi', 'o', false],
    ['xx', 'Tak', 'Tok', 't', null],
  ] as const)('%s (%s, %s): %j is read by its first letter as %s', (language, yes, no, typed, read) => {
    const got = readTyped(typed, { kind: 'boolean' }, language, { yes, no });
    expect(got).toEqual(read === null ? { problem: 'notYesNo' } : { value: { type: 'boolean', value: read } });
  });

  it.each([
    ['mdy-slash', '3/9/2026', '2026-03-09'],
    ['mdy-slash', '2026-03-09', '2026-03-09'],
    ['mdy-slash', '2/30/2026', null],
    ['dmy-dot', '9.3.2026', '2026-03-09'],
    ['dmy-dot', '9/3/2026', '2026-09-03'],
    ['iso', '2024-02-29', '2024-02-29'],
    ['iso', '2023-02-29', null],
    ['iso', '26-03-09', null],
    ['language', '11/03/2026', '2026-11-03'],
    ['language', '13/03/2026', null],
  ] as const)('with the setting %s, %s reads as %s in English', (setting, text, iso) => {
    setDateShape(setting);
    expect(readTypedDate(text, 'en')).toBe(iso);
  });

  it('falls back to the language shape when its separator differs from the chosen one', () => {
    setDateShape('iso');
    expect(readTypedDate('9.3.2026', 'de')).toBe('2026-03-09');
  });

  it.each([
    ['7:05', '07:05:00'],
    ['23:59:59', '23:59:59'],
    ['24:00', null],
    ['12:60', null],
  ])('readClockTime(%j) is %j', (text, time) => expect(readClockTime(text, 'en')).toBe(time));

  it('reads a timestamp only as two runs', () => {
    expect(readTimestamp('2026-03-09', 'en')).toBeNull();
    expect(readTimestamp('2026-03-09  T 10:00', 'en')).toBe('2026-03-09 10:00:00');
  });
});

describe('judging text still being typed', () => {
  it.each([
    ['en', 'tr', { kind: 'boolean' }, null],
    ['en', 'tx', { kind: 'boolean' }, 'notYesNo'],
    ['de', 'Ne', { kind: 'boolean' }, null],
    ['en', '-', integer, null],
    ['en', '12a', integer, 'notWhole'],
    ['de', '1.234.567', integer, null],
    ['en', '99999999999999999999', integer, 'tooBigWhole'],
    ['en', '1.5e', number, null],
    ['en', '1.5.5', number, 'notNumber'],
    ['en', '1.234', decimal2, 'tooManyPlaces'],
    ['de', '1.234,5', decimal2, null],
    ['de', '1,234', decimal2, 'tooManyPlaces'],
    ['de', '-1.234,5e', number, null],
    ['de', '1,5,5', number, 'notNumber'],
    ['en', '($1,234.', { kind: 'decimal', scale: 2, currency: dollars }, null],
    ['en', '12 apples', { kind: 'decimal', scale: 2, currency: dollars }, 'notDecimal'],
    ['en', '2026-03', { kind: 'date' }, null],
    ['en', 'Mar', { kind: 'date' }, null],
    ['en', 'Match', { kind: 'date' }, 'notDate'],
    ['en', '7:', { kind: 'time' }, null],
    ['en', '7:051', { kind: 'time' }, 'notTime'],
    ['en', '2026-03-09 10:', { kind: 'timestamp' }, null],
    ['en', '2026-03-09 ten', { kind: 'timestamp' }, 'notTimestamp'],
  ] as [string, string, FieldType, string | null][])('%s: %j in a %o field → %s', (language, text, type, problem) => {
    expect(typingProblem(text, type, language, { yes: language === 'de' ? 'Ja' : 'Yes', no: language === 'de' ? 'Nein' : 'No' })).toBe(problem);
  });
});

describe('currency', () => {
  it.each([
    ['9.995', 2, '10.00'],
    ['-0.004', 2, '-0.00'],
    ['-1.005', 2, '-1.01'],
    ['999.5', 0, '1000'],
    ['.5', 2, '0.50'],
    ['12', 1, '12.0'],
  ])('roundDecimalText(%s, %i) is %s', (text, places, out) => expect(roundDecimalText(text, places)).toBe(out));

  it.each([
    ['-1234.5', dollars, 'en', '-$1,234.50'],
    ['-1234.5', { ...dollars, brackets: true }, 'en', '($1,234.50)'],
    ['1234.5', { ...dollars, symbol: 'CHF' }, 'en', 'CHF 1,234.50'],
    ['1234.5', euro, 'de', '1.234,50 €'],
    ['-0.004', dollars, 'en', '$0.00'],
    ['1234567', { symbol: '¥', after: false, places: 0, brackets: false }, 'ja', '¥1,234,567'],
  ] as [string, Currency, string, string][])('showCurrency(%s, %o, %s) is %s', (text, c, language, shown) => {
    expect(showCurrency(text, c, language)).toBe(shown);
  });

  it.each([
    ['($12.00)', 'en', '-12.00'],
    ['-$5', 'en', '-5'],
    ['$-5', 'en', '-5'],
    ['1,23.4', 'en', null],
    ['()', 'en', null],
    ['$1,234.50', 'en', '1234.50'],
    ['1.234,56 €', 'de', '1234.56'],
    ['12.50', 'de', '12.50'],
    ['1 234,5', 'fr', '1234.5'],
    ['.5', 'en', '0.5'],
  ])('readCurrencyTyped(%j) in %s is %j', (text, language, out) => {
    expect(readCurrencyTyped(text, language === 'en' ? dollars : euro, language)).toBe(out);
  });

  it.each([
    ['en-US', { symbol: '$', after: false, places: 2, brackets: false }],
    ['de', { symbol: '€', after: true, places: 2, brackets: false }],
    ['ja', { symbol: '￥', after: false, places: 0, brackets: false }],
    ['pl', { symbol: 'zł', after: true, places: 2, brackets: false }],
    ['pt-BR', { symbol: 'R$', after: false, places: 2, brackets: false }],
    ['ar-EG', { symbol: '$', after: false, places: 2, brackets: false }],
  ])('localCurrency(%s)', (language, currency) => {
    const got = localCurrency(language);
    expect({ ...got, symbol: got.symbol.replace('¥', '￥') }).toEqual(currency);
  });

  it('shows a number of a currency field as currency', () => {
    const type: FieldType = { kind: 'decimal', scale: 2, currency: dollars };
    expect(showNumberAsCurrency({ type: 'number', value: 2.675 }, type, 'en')).toBe('$2.68');
    expect(showNumberAsCurrency({ type: 'text', value: '2' }, type, 'en')).toBeNull();
  });
});

describe('showing values', () => {
  it('shows null as an em dash, numeric in number fields', () => {
    expect(showValue({ type: 'null' }, 'en', undefined, decimal2)).toEqual({ text: '—', empty: true, numeric: true });
    expect(showValue({ type: 'null' }, 'en', undefined, { kind: 'text', max_len: null })).toEqual({ text: '—', empty: true, numeric: false });
  });

  it.each([
    [{ type: 'decimal', value: '1.5000' }, { kind: 'decimal', scale: 4, currency: null }, 'en', '1.50'],
    [{ type: 'decimal', value: '1.2345' }, { kind: 'decimal', scale: 4, currency: null }, 'en', '1.2345'],
    [{ type: 'decimal', value: '1234.5' }, null, 'de', '1.234,5'],
    [{ type: 'decimal', value: '12345678901234567.25' }, decimal2, 'en', '12,345,678,901,234,567.25'],
    [{ type: 'integer', value: '9223372036854775807' }, integer, 'de', '9.223.372.036.854.775.807'],
    [{ type: 'number', value: 1234.56789012 }, number, 'fr', '1\u202f234,56789'],
    [{ type: 'boolean', value: true }, null, 'de', 'Ja'],
    [{ type: 'time', value: '07:05:00' }, null, 'de', '07:05'],
    [{ type: 'time', value: '07:05:09' }, null, 'de', '07:05:09'],
    [{ type: 'date', value: '2026-03-09' }, null, 'en', 'Mar 9, 2026'],
    [{ type: 'date', value: '2026-03-09' }, null, 'de', '9. März 2026'],
    [{ type: 'date', value: 'soon' }, null, 'en', 'soon'],
    [{ type: 'timestamp', value: '2026-03-09 14:30:00' }, null, 'ja', '2026年3月9日 14:30'],
  ] as [Value, FieldType | null, string, string][])('%o in a %o field, in %s, shows %j', (value, type, language, text) => {
    expect(showValue(value, language, language === 'de' ? { yes: 'Ja', no: 'Nein' } : undefined, type).text).toBe(text);
  });

  it('shows dates in the chosen shape, or as much of them as the field asks', () => {
    setDateShape('dmy-dot');
    expect(showValue({ type: 'date', value: '2026-03-09' }, 'en').text).toBe('09.03.2026');
    expect(showValue({ type: 'timestamp', value: '2026-03-09 14:30:00' }, 'de').text).toBe('09.03.2026 14:30');
    expect(showValue({ type: 'date', value: '2026-03-09' }, 'en', undefined, null, { date: 'year' }).text).toBe('2026');
    expect(showValue({ type: 'date', value: '2026-03-09' }, 'en', undefined, null, { date: 'month_year' }).text).toBe('Mar 2026');
  });

  it('turns grouping off when the field says so', () => {
    expect(showValue({ type: 'integer', value: 1234567 }, 'en', undefined, integer, { separator: false }).text).toBe('1234567');
  });

  it.each([
    [{ type: 'null' }, ''],
    [{ type: 'boolean', value: false }, 'No'],
    [{ type: 'integer', value: '9007199254740993' }, '9007199254740993'],
    [{ type: 'number', value: 1e21 }, '1e+21'],
    [{ type: 'number', value: 0.1 }, '0.1'],
    [{ type: 'number', value: 1e-7 }, '1e-7'],
    [{ type: 'timestamp', value: '2026-03-09 14:30:00' }, '2026-03-09T14:30:00'],
    [{ type: 'decimal', value: '12.50' }, '12.50'],
  ] as [Value, string][])('editText(%o) is %j', (value, text) => expect(editText(value)).toBe(text));

  it('picks input boxes by kind', () => {
    expect([inputKind({ kind: 'date' }), inputKind({ kind: 'timestamp' }), inputKind(integer)]).toEqual(['date', 'datetime-local', 'text']);
    expect([inputMode(integer), inputMode(decimal2), inputMode({ kind: 'memo' })]).toEqual(['numeric', 'decimal', 'text']);
  });
});

describe('date shapes', () => {
  it.each([
    ['en', ['m', 'd', 'y'], '/'],
    ['de', ['d', 'm', 'y'], '.'],
    ['ja', ['y', 'm', 'd'], '/'],
    ['pl', ['d', 'm', 'y'], '.'],
    ['pt-BR', ['d', 'm', 'y'], '/'],
  ])('%s writes dates in the order %j with %j', (language, order, separator) => {
    expect(languageShape(language)).toEqual({ order, separator });
  });

  it('stores the setting by name and removes it for "language"', () => {
    setDateShape('mdy-slash');
    expect(localStorage.getItem('velk.dateShape')).toBe('mdy-slash');
    setDateShape('language');
    expect(localStorage.getItem('velk.dateShape')).toBeNull();
    localStorage.setItem('velk.dateShape', 'sideways');
    reloadDateShape();
    expect(dateShape.setting).toBe('language');
  });

  it('writes dates, examples and short timestamps in the effective shape', () => {
    setDateShape('dmy-slash');
    expect(showDateText('2026-03-09', 'en')).toBe('09/03/2026');
    expect(showDateText('9 March', 'en')).toBe('9 March');
    expect(exampleDate('en', new Date(2031, 5, 1))).toBe('11/03/2031');
    expect(shortTimestampText('2026-03-09T14:30:00', 'en')).toBe('09/03/2026 14:30');
    expect(shortTimestampText('2026-03-09', 'en')).toBe('09/03/2026');
    expect(withPickedDate('1/1/2020 10:15', '2026-03-09', 'en')).toBe('09/03/2026 10:15');
    expect(withPickedDate('1/1/2020', '2026-03-09', 'en')).toBe('09/03/2026 00:00');
  });

  it.each([
    ['2024-02-29', true],
    ['0099-01-01', false],
    ['2026-13-01', false],
    ['2026-3-9', true],
  ])('isRealIsoDate(%s) is %s', (text, real) => expect(isRealIsoDate(text)).toBe(real));
});

describe('defaults of a new record', () => {
  const now = new Date(2026, 2, 9, 8, 7, 6);
  // As the engine sends them: every field says whether it is worked out and whether it summarises.
  const plain = { calculated: false, summarises: false, read_only: false };
  const fields: FieldDef[] = [
    fieldDef({ ...plain, ident: 'a', display_name: 'A', field_type: { kind: 'date' }, default_value: { default: 'today' } }),
    fieldDef({ ...plain, ident: 'b', display_name: 'B', field_type: { kind: 'time' }, default_value: { default: 'now' } }),
    fieldDef({ ...plain, ident: 'c', display_name: 'C', field_type: { kind: 'timestamp' }, default_value: { default: 'now' }, read_only: true }),
    fieldDef({
      ...plain,
      ident: 'd',
      display_name: 'D',
      field_type: { kind: 'integer' },
      default_value: { default: 'value', value: { type: 'integer', value: 5 } },
    }),
    fieldDef({ ...plain, ident: 'e', display_name: 'E', field_type: { kind: 'integer' }, counts: { start: 1, step: 1, letters: '', digits: 0 } }),
    fieldDef({
      ...plain,
      ident: 'f',
      display_name: 'F',
      field_type: { kind: 'date' },
      default_value: { default: 'today' },
      calculated: true,
      summarises: true,
    }),
  ];

  it('refreshes only the clock defaults of fields a person enters', () => {
    expect([...clockDefaults(fields, now)]).toEqual([
      ['a', { type: 'date', value: '2026-03-09' }],
      ['b', { type: 'time', value: '08:07:06' }],
    ]);
    expect([...allDefaults(fields, now).keys()]).toEqual(['a', 'b', 'c', 'd', 'f']);
    expect(allDefaults(fields, now).get('c')).toEqual({ type: 'timestamp', value: '2026-03-09 08:07:06' });
  });

  it('knows the fields that number their records', () => {
    expect(fields.filter(numbers).map((f) => f.ident)).toEqual(['e']);
  });
});
