import { describe, expect, it } from 'vitest';
import { tipPlace } from './tipPlace';

const area = { top: 100, bottom: 500, left: 200, right: 800 };
const cell = (top: number, left: number) => ({ top, bottom: top + 32, left, right: left + 120 });

describe('tipPlace', () => {
  it.each([
    ['room under the cell', { width: 200, height: 40 }, cell(200, 300), { above: false, left: 0 }],
    ['at the foot of the area', { width: 200, height: 40 }, cell(450, 300), { above: true, left: 0 }],
    ['too tall for either side: the larger room', { width: 200, height: 300 }, cell(300, 300), { above: true, left: 0 }],
    ['near the top of a short area', { width: 200, height: 40 }, cell(110, 300), { above: false, left: 0 }],
    ['near the right edge', { width: 288, height: 40 }, cell(200, 700), { above: false, left: -192 }],
    ['wider than the area: held at its left edge', { width: 900, height: 40 }, cell(200, 300), { above: false, left: -100 }],
  ])('%s', (_, tip, box, place) => {
    expect(tipPlace(tip, box, area)).toEqual(place);
  });
});
