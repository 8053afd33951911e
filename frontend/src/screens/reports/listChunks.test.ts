import { describe, expect, it } from 'vitest';
import { chunksOf } from './listChunks';

describe('chunksOf', () => {
  it.each([
    [0, 100, []],
    [1, 100, [[0, 1]]],
    [100, 100, [[0, 100]]],
    [
      101,
      100,
      [
        [0, 100],
        [100, 101],
      ],
    ],
    [
      250,
      100,
      [
        [0, 100],
        [100, 200],
        [200, 250],
      ],
    ],
    [
      3,
      0,
      [
        [0, 1],
        [1, 2],
        [2, 3],
      ],
    ],
  ])('cuts %i items %i at a time into pieces covering each once, in order', (count, size, pieces) => {
    expect(chunksOf(count, size)).toEqual(pieces);
  });
});
