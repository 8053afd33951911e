import { describe, expect, it } from 'vitest';
import { memoFromRight } from './memoSide';

describe('the side a floating memo editor grows to in a panel', () => {
  const wide = { left: 100, right: 700 };
  const narrow = { left: 100, right: 400 };
  it.each([
    ['room to the right', wide, { left: 120, right: 220 }, false],
    ['just room to the right', wide, { left: 412, right: 500 }, false],
    ['no room to the right, room to the left', wide, { left: 500, right: 600 }, true],
    ['room on neither side', narrow, { left: 150, right: 380 }, false],
    ['just room to the left', narrow, { left: 200, right: 388 }, true],
  ])('%s', (_, panel, cell, fromRight) => {
    expect(memoFromRight(cell, panel)).toBe(fromRight);
  });
});
