import { describe, expect, it } from 'vitest';
import { readablePath } from './pathText';

describe('readablePath', () => {
  it.each([
    ['/home/ann/Shop.vlk', '/home/ann/Shop.vlk'],
    ['/home/ann/Caf\u00e9 \u5546\u5e97.vlk', '/home/ann/Caf\u00e9 \u5546\u5e97.vlk'],
    // "B\xfcro" made in Latin-1, as the program carries it
    ['/home/ann/B\uEFFCro/Caf\uEFE9.vlk', '/home/ann/B\uFFFDro/Caf\uFFFD.vlk'],
    ['\uEF7F\uEF80\uEFFF\uF000', '\uEF7F\uFFFD\uFFFD\uF000'],
  ])('%s reads as %s', (carried, shown) => {
    expect(readablePath(carried)).toBe(shown);
  });
});
