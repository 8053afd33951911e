import { describe, expect, it } from 'vitest';
import { readJson, settleValues, writeJson } from './json';

describe('JSON text that keeps whole numbers exact', () => {
  it.each([
    ['9007199254740991', 9007199254740991],
    ['9007199254740993', 9007199254740993n],
    ['-9223372036854775808', -9223372036854775808n],
    ['1.5', 1.5],
    ['1e3', 1000],
    ['0', 0],
  ])('reads %s', (text, value) => {
    expect(readJson(text)).toEqual(value);
  });

  it('reads nested values, escapes and keeps a __proto__ key as data', () => {
    const tree = readJson('{"a":[1,"x\\u00e9\\n",true,null],"__proto__":{"b":2}}') as Record<string, unknown>;
    expect(tree.a).toEqual([1, 'xé\n', true, null]);
    expect(Object.getPrototypeOf(tree)).toBe(Object.prototype);
    expect(Object.keys(tree)).toEqual(['a', '__proto__']);
  });

  it.each(['{', '[1,]', '"abc', '01', '{"a" 1}', 'nul', '1 2', '"\u0001"'])('refuses %s', (text) => {
    expect(() => readJson(text)).toThrow();
  });

  it('writes big integers as their digits', () => {
    expect(writeJson({ seen: 12345678901234567890n, list: [1, 'a', null], skip: undefined })).toBe('{"seen":12345678901234567890,"list":[1,"a",null]}');
  });

  it('turns an integer value beyond 2^53 into its text, and leaves other big numbers alone', () => {
    const tree = readJson('{"v":{"type":"integer","value":9223372036854775807},"high":18446744073709551615}');
    expect(settleValues(tree)).toEqual({ v: { type: 'integer', value: '9223372036854775807' }, high: 18446744073709551615n });
  });
});
