// Numbers typed in each region the page is written for, read as the region writes them: a decimal comma
// or point reads, thousands grouped by the region's mark read, and a point is never taken as a thousands
// mark where it could be a rate's or a price's decimal point.
import { describe, expect, it } from 'vitest';
import type { Currency, FieldType, Value } from '../wire/protocol';
import { numberMarks } from './numbers';
import { problemWords } from './problemWords';
import { readTyped, typingProblem } from './read';

const integer: FieldType = { kind: 'integer' };
const number: FieldType = { kind: 'number' };
const amount: FieldType = { kind: 'decimal', scale: 2, currency: null };
const euro: Currency = { symbol: '€', after: true, places: 2, brackets: false };
const price: FieldType = { kind: 'decimal', scale: 2, currency: euro };
const rate: FieldType = { kind: 'decimal', scale: 4, currency: euro };

const pointGroups = ['de-DE', 'es-ES', 'it-IT', 'pt-BR', 'el-GR'];
const spaceGroups = ['fr-FR', 'pl-PL'];
const commaGroups = ['ja-JP', 'en-US'];
const all = [...pointGroups, ...spaceGroups, ...commaGroups, 'de-CH'];

const n = (value: number): Value => ({ type: 'number', value });
const d = (value: string): Value => ({ type: 'decimal', value });
const i = (value: number): Value => ({ type: 'integer', value });

// "G" in a text stands for the region's own group mark.
type Case = [text: string, type: FieldType, expected: Value | string];

// What every region reads alike: a point before anything but three digits, or after "0", is a decimal point.
const everywhere: Case[] = [
  ['0.125', amount, 'tooManyPlaces'],
  ['0.001', number, n(0.001)],
  ['0.5', amount, d('0.5')],
  ['12.5', amount, d('12.5')],
  ['1.2345', amount, 'tooManyPlaces'],
  ['0.125', price, 'tooManyPlaces'],
  ['0.125', rate, d('0.125')],
  ['1.0850', rate, d('1.0850')],
  ['12.50', price, d('12.50')],
  ['0.125', integer, 'notWhole'],
  ['1.234', number, n(1.234)],
  ['2.000', number, n(2)],
  ['1.234', amount, 'tooManyPlaces'],
  ['1G234', integer, i(1234)],
  ['1G234G567', integer, i(1234567)],
  ['0G125', integer, 'notWhole'],
];

// A comma is the decimal mark, a point groups thousands where more than one point or a comma after it says so.
const pointGrouped: Case[] = [
  ['0,125', amount, 'tooManyPlaces'],
  ['0,12', amount, d('0.12')],
  ['1,5', number, n(1.5)],
  ['1.234,5', number, n(1234.5)],
  ['1.234,50', amount, d('1234.50')],
  ['1.234.567,89', amount, d('1234567.89')],
  ['1.234.567', number, n(1234567)],
  ['1.234.567', amount, d('1234567')],
  ['0.125,5', number, 'notNumber'],
  ['1.234', integer, i(1234)],
  ['2.000', integer, i(2000)],
  ['1.234,56 €', price, d('1234.56')],
  ['1.234.567 €', price, d('1234567')],
  ['0,5 €', price, d('0.5')],
  ['1.234', price, 'pointOrThousands'],
  ['2.000 €', price, 'pointOrThousands'],
  ['-1.234', rate, 'pointOrThousands'],
  ['1.234', rate, 'pointOrThousands'],
];

const spaceGrouped: Case[] = [
  ['0,125', amount, 'tooManyPlaces'],
  ['1,5', number, n(1.5)],
  ['1G234,5', number, n(1234.5)],
  ['1 234,50', amount, d('1234.50')],
  ['1G234,56 €', price, d('1234.56')],
  ['1.234', price, 'tooManyPlaces'],
  ['1.234', rate, d('1.234')],
];

const commaGrouped: Case[] = [
  ['1,234.5', number, n(1234.5)],
  ['1,234,567.89', amount, d('1234567.89')],
  ['1,234.56', price, d('1234.56')],
  ['1.234', price, 'tooManyPlaces'],
  ['1.234', rate, d('1.234')],
];

const swissGrouped: Case[] = [
  ['1G234.5', number, n(1234.5)],
  ['1G234.56', price, d('1234.56')],
  ['1.234', rate, d('1.234')],
];

const tables: [string[], Case[]][] = [
  [all, everywhere],
  [pointGroups, pointGrouped],
  [spaceGroups, spaceGrouped],
  [commaGroups, commaGrouped],
  [['de-CH'], swissGrouped],
];

describe('numbers typed in each region', () => {
  const named = new Map<FieldType, string>([
    [integer, 'an integer'],
    [number, 'a number'],
    [amount, 'an amount (2 places)'],
    [price, 'a euro price (2 places)'],
    [rate, 'a euro rate (4 places)'],
  ]);
  const rows = tables.flatMap(([regions, cases]) =>
    regions.flatMap((region) => cases.map(([text, type, expected]) => [region, text, named.get(type), type, expected] as const)),
  );
  it.each(rows)('%s: %j in %s field', (region, text, _name, type, expected) => {
    const typed = text.replaceAll('G', numberMarks(region).group);
    const got = readTyped(typed, type, region);
    expect(got).toEqual(typeof expected === 'string' ? { problem: expected } : { value: expected });
  });

  it('marks its own group marks as the regions write them', () => {
    for (const region of pointGroups) expect(numberMarks(region)).toEqual({ decimal: ',', group: '.' });
    for (const region of [...spaceGroups, ...commaGroups, 'de-CH']) expect(numberMarks(region).group).not.toBe('.');
  });

  it.each(pointGroups)('%s: says how to write each amount a point may mean', (region) => {
    expect(problemWords('pointOrThousands', '1.234 €', price, region).params).toMatchObject({ thousands: '1.234,00', fraction: '1,234' });
    expect(problemWords('pointOrThousands', '-2.000', rate, region).params).toMatchObject({ thousands: '-2.000,00', fraction: '-2,000' });
    // Each way it is told to write reads one way only.
    expect(readTyped('1.234,00', price, region)).toEqual({ value: d('1234.00') });
    expect(readTyped('1,234', rate, region)).toEqual({ value: d('1.234') });
  });

  it.each([
    ['de-DE', '0.125', amount, 'tooManyPlaces'],
    ['de-DE', '0.1', amount, null],
    ['de-DE', '1.234', amount, null],
    ['de-DE', '1.234,5', amount, null],
    ['de-DE', '1234.567', amount, 'tooManyPlaces'],
    ['it-IT', '0.0001', number, null],
    ['en-US', '0.125', amount, 'tooManyPlaces'],
    ['fr-FR', '0,125', amount, 'tooManyPlaces'],
  ] as [string, string, FieldType, string | null][])('%s: %j still being typed in a %j field → %s', (region, text, type, problem) => {
    expect(typingProblem(text, type, region)).toBe(problem);
  });
});
