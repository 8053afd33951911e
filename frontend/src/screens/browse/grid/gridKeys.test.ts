import { describe, expect, it } from 'vitest';
import { gridKeyAction, type GridKeyState, type KeyPress } from './gridKeys';
import { keyedMacros } from '../../macros/functionKeys';

const state: GridKeyState = {
  browse: true,
  boundKeys: [],
  menuOpen: false,
  headerHidden: false,
  inEditBox: false,
  dialogOpen: false,
  saving: false,
  editingAllowed: true,
  undoOffered: false,
};
const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({ key, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...mods });

describe('the browse screen keys', () => {
  it.each([
    ['F5 refreshes when no macro holds it', press('F5'), {}, 'reload'],
    ['F5 runs the macro that holds it', press('F5'), { boundKeys: ['F5'] }, 'macro'],
    ['Ctrl+R refreshes even when F5 runs a macro', press('r', { ctrlKey: true }), { boundKeys: ['F5'] }, 'reload'],
    ['F5 does nothing while saving', press('F5'), { saving: true }, null],
    ['a bound key outside browse mode runs nothing', press('F3'), { boundKeys: ['F3'], browse: false }, null],
    ['a bound key with Shift runs nothing', press('F3', { shiftKey: true }), { boundKeys: ['F3'] }, null],
    ['F11 is never a macro key', press('F11'), { boundKeys: ['F11'] }, null],
    ['F12 runs its macro', press('F12'), { boundKeys: ['F12'] }, 'macro'],
    ['Esc closes the open menu first', press('Escape'), { menuOpen: true, headerHidden: true }, 'closeMenu'],
    ['Esc shows a hidden header', press('Escape'), { headerHidden: true }, 'showHeader'],
    ['Esc in an edit box leaves the header hidden', press('Escape'), { headerHidden: true, inEditBox: true }, null],
    ['Esc under a dialog leaves the header hidden', press('Escape'), { headerHidden: true, dialogOpen: true }, null],
    [
      'Esc that closed something inside leaves the menu and the header alone',
      press('Escape', { defaultPrevented: true }),
      { menuOpen: true, headerHidden: true },
      null,
    ],
    ['Ctrl+Shift+F finds again', press('F', { ctrlKey: true, shiftKey: true }), {}, 'findAgain'],
    ['Command+Shift+F finds again', press('f', { metaKey: true, shiftKey: true }), {}, 'findAgain'],
    ['Ctrl+Shift+H hides the header', press('H', { ctrlKey: true, shiftKey: true }), {}, 'hideHeader'],
    ['Ctrl+N starts a record while editing is allowed', press('n', { ctrlKey: true }), {}, 'newRecord'],
    ['Ctrl+N does nothing while editing is not', press('n', { ctrlKey: true }), { editingAllowed: false }, null],
    ['Ctrl+Z undoes when an offer stands', press('z', { ctrlKey: true }), { undoOffered: true }, 'undo'],
    ['Ctrl+Z in an edit box is the box’s own', press('z', { ctrlKey: true }), { undoOffered: true, inEditBox: true }, null],
    ['Ctrl+E exports', press('e', { ctrlKey: true }), {}, 'export'],
    ['Ctrl+P previews', press('p', { ctrlKey: true }), {}, 'preview'],
    ['Ctrl+S saves', press('s', { ctrlKey: true }), {}, 'save'],
    ['Ctrl+Alt+S is not a save', press('s', { ctrlKey: true, altKey: true }), {}, null],
    ['a plain letter is left alone', press('n'), {}, null],
  ] as [string, KeyPress, Partial<GridKeyState>, string | null][])('%s', (_, key, change, kind) => {
    expect(gridKeyAction(key, { ...state, ...change })?.kind ?? null).toBe(kind);
  });

  it('lists the macros on function keys in key order, the first macro on a key keeping it', () => {
    const macros = [
      { macro: { name: 'Tidy', key: 'f10' } },
      { macro: { name: 'Mail', key: 'F2' } },
      { macro: { name: 'Second', key: 'F2' } },
      { macro: { name: 'Plain' } },
      { macro: { name: 'Odd', key: 'F11' } },
    ];
    expect(keyedMacros(macros)).toEqual([
      { key: 'F2', name: 'Mail' },
      { key: 'F10', name: 'Tidy' },
    ]);
  });
});
