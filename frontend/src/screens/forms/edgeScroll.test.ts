import { describe, expect, it } from 'vitest';
import { edgeScroll } from './edgeScroll';

const box = { left: 100, top: 50, right: 500, bottom: 450 };

describe('scrolling by itself while a drag nears an edge', () => {
  it.each([
    { case: 'in the middle', at: { x: 300, y: 250 }, start: { x: 200, y: 200 }, scroll: { x: 0, y: 0 } },
    { case: 'on the right edge, having moved right', at: { x: 500, y: 250 }, start: { x: 300, y: 250 }, scroll: { x: 20, y: 0 } },
    { case: 'half the zone from the bottom, having moved down', at: { x: 300, y: 426 }, start: { x: 300, y: 250 }, scroll: { x: 0, y: 5 } },
    { case: 'just inside the zone on the left', at: { x: 147, y: 250 }, start: { x: 300, y: 250 }, scroll: { x: -2, y: 0 } },
    { case: 'just outside the zone on the left', at: { x: 148, y: 250 }, start: { x: 300, y: 250 }, scroll: { x: 0, y: 0 } },
    { case: 'past the top edge, having moved up', at: { x: 300, y: 20 }, start: { x: 300, y: 250 }, scroll: { x: 0, y: -20 } },
    // A drag that begins near an edge does not scroll until the pointer heads that way.
    { case: 'near the right edge, having moved left', at: { x: 480, y: 250 }, start: { x: 490, y: 250 }, scroll: { x: 0, y: 0 } },
    { case: 'in a corner, having moved towards it', at: { x: 104, y: 54 }, start: { x: 300, y: 250 }, scroll: { x: -17, y: -17 } },
  ])('$case', ({ at, start, scroll }) => {
    expect(edgeScroll(at, start, box)).toEqual(scroll);
  });
});
