import { describe, expect, it } from 'vitest';
import { mergeText } from './mergeText';

const values: Record<string, string> = { customer: 'Ann', city: 'Oslo', n_1: '7' };
const merge = (text: string) =>
  mergeText(
    text,
    (i) => i in values,
    (i) => values[i]!,
  );

describe('merged text', () => {
  it.each([
    ['Dear {customer},', 'Dear Ann,'],
    ['{customer} of {city}', 'Ann of Oslo'],
    ['{n_1}', '7'],
    ['{ customer }', '{ customer }'],
    ['{first name}', '{first name}'],
    ['{nope}', '{nope}'],
    ['{}', '{}'],
    ['{customer', '{customer'],
    ['a {x {customer}', 'a {x {customer}'],
    ['{{customer}}', '{{customer}}'],
    ['{city}{customer}', 'OsloAnn'],
    ['<b>{customer}</b>', '<b>Ann</b>'],
  ])('%j reads %j', (text, merged) => {
    expect(merge(text)).toBe(merged);
  });
});
