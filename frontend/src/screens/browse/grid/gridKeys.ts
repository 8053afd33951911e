// What a key pressed while the browse screen is shown asks of it; the component carries the action out.
// (The form view moves between records with Ctrl+Up and Ctrl+Down itself.)
import { macroKeyNames } from '../../macros/functionKeys';

export type GridKeyAction =
  | { kind: 'macro'; key: string }
  | { kind: 'hideHeader' }
  | { kind: 'closeMenu' }
  | { kind: 'showHeader' }
  | { kind: 'findAgain' }
  | { kind: 'reload' }
  | { kind: 'undo' }
  | { kind: 'newRecord' }
  | { kind: 'export' }
  | { kind: 'preview' }
  | { kind: 'save' };

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  /** Something the key was pressed in (a list, a question, a row) has already acted on it. */
  defaultPrevented?: boolean;
}

export interface GridKeyState {
  /** The navigation's mode is browse. */
  browse: boolean;
  /** The function keys that macros of the table are bound to. */
  boundKeys: readonly string[];
  menuOpen: boolean;
  headerHidden: boolean;
  /** The key went to an edit box (an input, a text area or editable text). */
  inEditBox: boolean;
  dialogOpen: boolean;
  saving: boolean;
  editingAllowed: boolean;
  undoOffered: boolean;
}

/** The action a key asks for, or null when the browse screen leaves the key alone. On a Mac Command stands for Ctrl. */
export function gridKeyAction(press: KeyPress, state: GridKeyState): GridKeyAction | null {
  const ctrl = press.ctrlKey || press.metaKey;
  const plain = !ctrl && !press.shiftKey && !press.altKey;
  const key = press.key.length === 1 ? press.key.toLowerCase() : press.key;
  const bound = state.boundKeys.includes(press.key);
  if (plain && state.browse && bound && (macroKeyNames as readonly string[]).includes(press.key)) return { kind: 'macro', key: press.key };
  if (ctrl && press.shiftKey && !press.altKey && key === 'h') return { kind: 'hideHeader' };
  if (press.key === 'Escape') {
    // Esc closes the top-most thing only: one that something else has closed is not the screen's.
    if (press.defaultPrevented) return null;
    if (state.menuOpen) return { kind: 'closeMenu' };
    if (state.headerHidden && !state.inEditBox && !state.dialogOpen) return { kind: 'showHeader' };
    return null;
  }
  if (ctrl && press.shiftKey && !press.altKey && key === 'f') return { kind: 'findAgain' };
  // F5 refreshes only while no macro of the table holds it.
  if ((press.key === 'F5' && plain && !bound) || (ctrl && !press.shiftKey && !press.altKey && key === 'r')) {
    return state.saving ? null : { kind: 'reload' };
  }
  if (!ctrl || press.shiftKey || press.altKey) return null;
  if (key === 'z') return !state.inEditBox && state.undoOffered ? { kind: 'undo' } : null;
  if (key === 'n') return state.editingAllowed ? { kind: 'newRecord' } : null;
  if (key === 'e') return { kind: 'export' };
  if (key === 'p') return { kind: 'preview' };
  if (key === 's') return { kind: 'save' };
  return null;
}

/** Whether a key went to a box being typed in, whose keys are its own. */
export function inEditBox(target: EventTarget | null): boolean {
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || (target instanceof HTMLElement && target.isContentEditable);
}
