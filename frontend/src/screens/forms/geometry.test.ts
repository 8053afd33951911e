import { describe, expect, it } from 'vitest';
import type { Item } from '../../engine/generated/commands';
import {
  align,
  clampRect,
  formViewHeight,
  groupMove,
  keepBox,
  leftLabelSquares,
  linesInBox,
  makeSame,
  minimalFieldHeight,
  moveLabelLine,
  printScale,
  readingOrder,
  setWidth,
  spaceEvenly,
  type Measure,
} from './geometry';

const r = (x: number, y: number, w: number, h: number) => ({ x, y, w, h });
// Every character is 6 pixels wide at any size: widths in the tables below follow from that alone.
const sixEach: Measure = (text) => text.length * 6;

describe('keeping items on the sheet', () => {
  it.each([
    ['in range', r(3, 2, 30, 7), 96, r(3, 2, 30, 7)],
    ['rounded', r(3.4, 2.6, 30.5, 6.5), 96, r(3, 3, 31, 7)],
    ['past the right edge', r(80, 0, 30, 7), 96, r(66, 0, 30, 7)],
    ['wider than the form', r(0, 0, 120, 7), 96, r(0, 0, 96, 7)],
    ['too small', r(-4, -3, 1, 0), 96, r(0, 0, 2, 2)],
    ['too tall', r(0, 0, 10, 900), 96, r(0, 0, 10, 400)],
  ])('%s', (_, rect, width, placed) => {
    expect(clampRect(rect, width)).toEqual(placed);
  });

  it('stops a group drag when its rightmost item reaches the edge, and at the top and left', () => {
    const group = [r(10, 5, 20, 4), r(50, 9, 30, 4)];
    expect(groupMove(group, 40, 0, 96)).toEqual({ dx: 16, dy: 0 });
    expect(groupMove(group, -30, -30, 96)).toEqual({ dx: -10, dy: -5 });
    expect(groupMove(group, 2.4, 1.6, 96)).toEqual({ dx: 2, dy: 2 });
  });
});

describe('lining items up', () => {
  const three = [r(10, 4, 20, 4), r(4, 10, 30, 6), r(20, 20, 10, 2)];
  it.each([
    ['left', [r(4, 4, 20, 4), r(4, 10, 30, 6), r(4, 20, 10, 2)]],
    ['right', [r(14, 4, 20, 4), r(4, 10, 30, 6), r(24, 20, 10, 2)]],
    ['top', [r(10, 4, 20, 4), r(4, 4, 30, 6), r(20, 4, 10, 2)]],
    ['bottom', [r(10, 18, 20, 4), r(4, 16, 30, 6), r(20, 20, 10, 2)]],
    ['centreX', [r(9, 4, 20, 4), r(4, 10, 30, 6), r(14, 20, 10, 2)]],
    ['centreY', [r(10, 11, 20, 4), r(4, 10, 30, 6), r(20, 12, 10, 2)]],
  ] as const)('%s', (how, placed) => {
    expect(align(three, how, 96)).toEqual(placed);
  });

  it('makes the same from the first item chosen, not the leftmost', () => {
    const chosen = [r(40, 0, 12, 3), r(2, 8, 30, 9)];
    expect(makeSame(chosen, 'width', 96)).toEqual([r(40, 0, 12, 3), r(2, 8, 12, 9)]);
    expect(makeSame(chosen, 'height', 96)).toEqual([r(40, 0, 12, 3), r(2, 8, 30, 3)]);
    expect(makeSame(chosen, 'size', 96)).toEqual([r(40, 0, 12, 3), r(2, 8, 12, 3)]);
  });

  it.each([
    [
      'equal gaps, remainder to the first gaps',
      [r(0, 0, 4, 2), r(30, 0, 4, 2), r(5, 0, 4, 2), r(41, 0, 4, 2)],
      [r(0, 0, 4, 2), r(28, 0, 4, 2), r(14, 0, 4, 2), r(41, 0, 4, 2)],
    ],
    ['touching items are packed with no gap', [r(0, 0, 4, 2), r(2, 0, 4, 2), r(8, 0, 4, 2)], [r(0, 0, 4, 2), r(4, 0, 4, 2), r(8, 0, 4, 2)]],
    [
      'ties keep the order of choosing',
      [r(0, 0, 4, 2), r(10, 0, 4, 2), r(10, 0, 4, 2), r(30, 0, 4, 2)],
      [r(0, 0, 4, 2), r(10, 0, 4, 2), r(20, 0, 4, 2), r(30, 0, 4, 2)],
    ],
  ])('space evenly across: %s', (_, rects, placed) => {
    expect(spaceEvenly(rects, 'across', 96)).toEqual(placed);
  });

  it('spaces down along y and h', () => {
    expect(spaceEvenly([r(0, 0, 4, 2), r(0, 3, 4, 4), r(0, 20, 4, 2)], 'down', 96)).toEqual([r(0, 0, 4, 2), r(0, 9, 4, 4), r(0, 20, 4, 2)]);
  });

  it('reads items by row, then by column', () => {
    expect(readingOrder([r(20, 5, 2, 2), r(0, 5, 2, 2), r(40, 1, 2, 2)])).toEqual([2, 1, 0]);
  });
});

describe("the form's width", () => {
  const items = [r(3, 2, 30, 7), r(50, 10, 40, 7)];
  it.each([
    ['within the limits', 120, items, 120, null],
    ['below the least', 20, [r(0, 0, 10, 2)], 24, { why: 'least' }],
    ['above the most', 500, items, 400, { why: 'most' }],
    ['past an item', 60, items, 90, { why: 'item', index: 1, edge: 90 }],
    ['rounded', 99.6, items, 100, null],
  ])('%s', (_, asked, rects, width, stop) => {
    expect(setWidth(asked, rects)).toEqual({ width, stop });
  });
});

describe("the form view's height", () => {
  const field = (y: number, h: number) => ({ item: 'field', field: 'f', at: r(0, y, 10, h) }) as unknown as Item;
  const related = (y: number, h: number) => ({ item: 'related', relationship: 'R', columns: [], at: r(0, y, 40, h) }) as unknown as Item;
  it.each([
    ['no items', [], 20],
    ['a low form', [field(2, 3)], 20],
    ['the lowest bottom and two', [field(30, 4)], 36],
    ['six more for a panel at the bottom', [field(2, 3), related(10, 24)], 42],
    ['six more for a panel within four of the bottom', [related(10, 20), field(30, 4)], 42],
    ['none for a panel further up', [related(10, 19), field(30, 4)], 36],
  ])('%s', (_, items, height) => {
    expect(formViewHeight(items as Item[])).toBe(height);
  });
});

describe('sizes from text', () => {
  it.each([
    // size px, label at, squares
    [14, 'above', 7],
    [14, 'left', 5],
    [14, 'hidden', 5],
    [32, 'above', 13],
    [8, 'hidden', 4],
  ] as const)('a field of %d px with the label %s needs %d squares', (px, at, squares) => {
    expect(minimalFieldHeight(px, at)).toBe(squares);
  });

  it.each([
    [6, 14, 'above', 1],
    [18, 14, 'above', 5],
    [18, 14, 'hidden', 6],
    [2, 14, 'hidden', 1],
  ] as const)('a box %d squares high at %d px, label %s, holds %d lines', (h, px, at, lines) => {
    expect(linesInBox(h, px, at)).toBe(lines);
  });

  it.each([
    ['third', 30, 'Name', 11],
    ['fit', 30, 'Name', 5],
    ['fit', 12, 'A very long label indeed', 6],
    [{ cells: 0 }, 30, 'Name', 1],
    [{ cells: 7 }, 30, 'Name', 7],
  ] as const)('a left label of width %j on %d squares for "%s" takes %d squares', (width, w, words, squares) => {
    expect(leftLabelSquares(width, w, words, 14, sixEach)).toBe(squares);
  });

  it('keeps the value box in place when a left label changes width', () => {
    // Shrinking by 3: the left edge moves right.
    expect(keepBox(r(10, 4, 30, 5), 8, 5, [], 96)).toEqual(r(13, 4, 27, 5));
    // Growing by 6: the room comes from the left, up to a square after the neighbour, then from the right.
    expect(keepBox(r(10, 4, 30, 5), 5, 11, [r(0, 4, 6, 5)], 96)).toEqual(r(7, 4, 36, 5));
    // Never left of square 1, and an item on other rows does not stop it.
    expect(keepBox(r(2, 4, 30, 5), 5, 8, [r(0, 20, 40, 5)], 96)).toEqual(r(1, 4, 33, 5));
  });

  it('moves the label line into the box and out again, keeping the minimal height', () => {
    expect(moveLabelLine(r(3, 2, 30, 2), 'above', 'left', 14)).toEqual(r(3, 4, 30, 5));
    expect(moveLabelLine(r(3, 10, 30, 7), 'above', 'left', 14)).toEqual(r(3, 12, 30, 5));
    expect(moveLabelLine(r(3, 1, 30, 5), 'left', 'above', 14)).toEqual(r(3, 0, 30, 7));
  });
});

describe('printing', () => {
  it.each([
    ['fits the paper', [r(0, 0, 60, 10)], 60, 210, 1, false],
    ['wider, scaled down, printed across', [r(0, 0, 160, 10)], 60, 210, (210 * 96) / 25.4 / 1280, true],
    ['wider but taller than wide stays upright', [r(0, 0, 100, 10)], 200, 210, (210 * 96) / 25.4 / 800, false],
  ])('%s', (_, rects, height, paper, scale, across) => {
    const printed = printScale(rects, height, paper);
    expect(printed.scale).toBeCloseTo(scale, 6);
    expect(printed.across).toBe(across);
  });
});
