import { describe, expect, it } from 'vitest';
import { totalsFor } from './worksheet';

describe('totals offered by field kind', () => {
  it.each([
    ['integer', ['count', 'sum', 'average', 'least', 'greatest']],
    ['date', ['count', 'least', 'greatest']],
    ['memo', ['count']],
    ['text', ['count', 'least', 'greatest']],
  ] as const)('%s', (kind, offered) => {
    expect(totalsFor({ kind } as Parameters<typeof totalsFor>[0])).toEqual(offered);
  });
});
