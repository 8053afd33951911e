import { describe, expect, it } from 'vitest';
import { menuSide, moreEntries, type MoreState } from './moreMenu';

const plain: MoreState = { newGrid: false, formShown: false, widthsStored: false, functionKeys: 0 };

describe('the More menu', () => {
  it.each([
    ['the plain grid', {}, ['refresh', 'export', 'designTable', 'copyTableLink', 'fullScreen']],
    ['stored widths', { widthsStored: true }, ['refresh', 'export', 'designTable', 'resetWidths', 'copyTableLink', 'fullScreen']],
    ['stored widths under a form', { widthsStored: true, formShown: true }, ['refresh', 'export', 'designTable', 'copyTableLink', 'fullScreen']],
    ['a grid designer', { newGrid: true }, ['refresh', 'export', 'designTable', 'newGrid', 'copyTableLink', 'fullScreen']],
    [
      'messages that may be kept',
      { keepMessages: true, newGrid: true },
      ['refresh', 'export', 'designTable', 'keepMessages', 'newGrid', 'copyTableLink', 'fullScreen'],
    ],
    ['keyed macros', { functionKeys: 2 }, ['refresh', 'export', 'designTable', 'copyTableLink', 'fullScreen', 'functionKeys']],
  ] as [string, Partial<MoreState>, string[]][])('holds its entries in order with %s', (_, change, entries) => {
    expect(moreEntries({ ...plain, ...change })).toEqual(entries);
  });

  it.each([
    ['room on the right', { left: 100, right: 180 }, 1000, 1, 'right'],
    ['exactly to the window less 8', { left: 704, right: 780 }, 1000, 1, 'right'],
    ['one pixel past it', { left: 705, right: 780 }, 1000, 1, 'left'],
    ['no room on either side', { left: 100, right: 290 }, 380, 1, 'right'],
    ['left with exactly 8 to spare', { left: 250, right: 296 }, 500, 1, 'left'],
    ['left with 7 to spare', { left: 250, right: 295 }, 500, 1, 'right'],
    ['a page zoomed to 150%', { left: 600, right: 660 }, 1000, 1.5, 'left'],
    ['the same button unzoomed', { left: 600, right: 660 }, 1000, 1, 'right'],
  ] as [string, { left: number; right: number }, number, number, string][])('opens on the side with %s', (_, button, width, zoom, side) => {
    expect(menuSide(button, width, zoom)).toBe(side);
  });
});
