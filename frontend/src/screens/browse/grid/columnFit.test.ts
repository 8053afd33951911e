import { describe, expect, it } from 'vitest';
import { draggedWidth, fittedWidth, partsWidth } from './columnFit';

describe('column widths from the pointer and from what a column shows', () => {
  it.each([
    [180, 40, 1, 220],
    [180, 40, 2, 200],
    [180, -30, 1.5, 160],
    [180, 40, 0, 220],
  ])('a drag from %i by %i pixels at zoom %f gives %i', (start, moved, zoom, width) => {
    expect(draggedWidth(start, moved, zoom)).toBe(width);
  });

  it('adds 4 to each part of a box', () => {
    expect(partsWidth([])).toBe(0);
    expect(partsWidth([30, 12])).toBe(50);
  });

  it('fits the widest of the heading and the cells', () => {
    expect(fittedWidth([60], [[20], [90, 16], []])).toBe(114);
    expect(fittedWidth([60, 40], [[20]])).toBe(108);
    expect(fittedWidth([60], [])).toBe(64);
  });
});
