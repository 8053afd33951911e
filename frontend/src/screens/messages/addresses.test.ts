// Addresses as messages write them: the plain address, the reply link, To and Cc split and cut for showing.
import { describe, expect, it } from 'vitest';
import { normaliseAddress, replyLink, shownAddresses, splitAddresses } from './addresses';

describe('the plain address in a written one', () => {
  it.each([
    ['"Ann Lee" <Ann.Lee@Example.COM>', 'ann.lee@example.com'],
    ['  mailto:Bob@example.com?subject=Hi ', 'bob@example.com'],
    ["'carl@example.com'", 'carl@example.com'],
    ['@example.com', null],
    ['dora@', null],
    ['dora lee@example.com', null],
    ['no address here', null],
  ])('%s gives %s', (written, plain) => {
    expect(normaliseAddress(written)).toBe(plain);
  });
});

describe('the link that answers a message', () => {
  it.each([
    ['RE: Order', 'RE: Order'],
    ['Order', 'Re: Order'],
    ['', 'Re:'],
    ['  re: x  ', 're: x'],
  ])('the subject %j becomes %j', (subject, said) => {
    expect(replyLink('Ann <ann@example.com>', subject)).toBe(`mailto:ann@example.com?subject=${encodeURIComponent(said)}`);
  });

  it("is none without a sender's address, and cuts a long subject to 500 code points", () => {
    expect(replyLink('Ann', 'Hi')).toBeNull();
    const link = replyLink('ann@example.com', '😀'.repeat(600))!;
    const subject = decodeURIComponent(link.split('?subject=')[1]!);
    expect([...subject]).toHaveLength(500);
    expect(subject.endsWith('…')).toBe(true);
  });
});

describe('the addresses of a To or Cc line', () => {
  it('splits at commas and semicolons outside quotes and angle brackets, dropping empty parts', () => {
    expect(splitAddresses('"Lee, Ann" <ann@example.com>; bob@example.com,, <odd,one@example.com>')).toEqual([
      '"Lee, Ann" <ann@example.com>',
      'bob@example.com',
      '<odd,one@example.com>',
    ]);
    expect(splitAddresses('  ')).toEqual([]);
  });

  it('shows addresses within 140 characters, and always the first however long', () => {
    const long = `${'a'.repeat(150)}@example.com`;
    expect(shownAddresses([long, 'b@example.com'])).toEqual({ shown: [long], rest: 1 });
    const sixty = (c: string) => `${c.repeat(48)}@example.com`;
    expect(shownAddresses([sixty('a'), sixty('b'), sixty('c')])).toEqual({ shown: [sixty('a'), sixty('b')], rest: 1 });
    expect(shownAddresses([])).toEqual({ shown: [], rest: 0 });
  });
});
