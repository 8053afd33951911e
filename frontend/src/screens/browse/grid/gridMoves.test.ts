import { describe, expect, it } from 'vitest';
import type { KeyPress } from './gridKeys';
import { cellMove } from './gridMoves';

const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({ key, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...mods });
const size = { rows: 100, columns: 4, page: 10 };

describe('moving between the cells of the grid', () => {
  it.each([
    ['Down moves a row down', press('ArrowDown'), { row: 5, column: 1 }, { row: 6, column: 1 }],
    ['Up at the first row stays', press('ArrowUp'), { row: 0, column: 1 }, { row: 0, column: 1 }],
    ['Down at the last row stays', press('ArrowDown'), { row: 99, column: 2 }, { row: 99, column: 2 }],
    ['Right at the last column stays', press('ArrowRight'), { row: 3, column: 3 }, { row: 3, column: 3 }],
    ['Left moves a column left', press('ArrowLeft'), { row: 3, column: 3 }, { row: 3, column: 2 }],
    ['Home goes to the row’s first cell', press('Home'), { row: 7, column: 3 }, { row: 7, column: 0 }],
    ['End goes to the row’s last cell', press('End'), { row: 7, column: 0 }, { row: 7, column: 3 }],
    ['Ctrl+Home goes to the first record', press('Home', { ctrlKey: true }), { row: 50, column: 2 }, { row: 0, column: 2 }],
    ['Ctrl+End goes to the last record', press('End', { ctrlKey: true }), { row: 50, column: 2 }, { row: 99, column: 2 }],
    ['Page Down moves a page', press('PageDown'), { row: 5, column: 0 }, { row: 15, column: 0 }],
    ['Page Down near the end stops at the last row', press('PageDown'), { row: 95, column: 0 }, { row: 99, column: 0 }],
    ['Page Up near the top stops at the first row', press('PageUp'), { row: 4, column: 0 }, { row: 0, column: 0 }],
    ['a place beyond the rows (a row just taken away) moves from the last', press('ArrowUp'), { row: 120, column: 9 }, { row: 98, column: 3 }],
  ])('%s', (_name, key, at, to) => {
    expect(cellMove(key, at, size)).toEqual(to);
  });

  it.each([
    ['Shift+Down (kept for choosing)', press('ArrowDown', { shiftKey: true })],
    ['Alt+Down (the calendar)', press('ArrowDown', { altKey: true })],
    ['Ctrl+Down (the form moves records)', press('ArrowDown', { ctrlKey: true })],
    ['a letter', press('a')],
    ['Enter', press('Enter')],
    ['a key something already acted on', press('ArrowDown', { defaultPrevented: true })],
  ])('%s is not a move', (_name, key) => {
    expect(cellMove(key, { row: 1, column: 1 }, size)).toBeNull();
  });

  it('an empty sheet has nowhere to move', () => {
    expect(cellMove(press('ArrowDown'), { row: 0, column: 0 }, { rows: 0, columns: 3, page: 10 })).toBeNull();
  });
});
