// A key pressed again, later than the person pressed it: given to the element that has the focus now as the
// browser gives a key (its handlers first, then, when none of them took it, what the browser itself does with
// it: text typed into a box, a character rubbed out, the caret moved, Tab to the next control, a button pressed).

/** What a key press was: enough to press it again. */
export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  metaKey: boolean;
}

export function keyPressOf(event: KeyboardEvent): KeyPress {
  return { key: event.key, code: event.code, ctrlKey: event.ctrlKey, shiftKey: event.shiftKey, altKey: event.altKey, metaKey: event.metaKey };
}

/** Keys that only change what the next key means. */
const modifiers = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock', 'OS', 'Fn']);

export function onlyModifier(key: string): boolean {
  return modifiers.has(key);
}

/** The character a key types, or null: keys with Ctrl or Command are shortcuts, and AltGr (Ctrl and Alt) types. */
export function typedBy(press: KeyPress): string | null {
  if (press.metaKey || press.ctrlKey !== press.altKey) return null;
  return [...press.key].length === 1 ? press.key : null;
}

type TextBox = HTMLInputElement | HTMLTextAreaElement;

function textBoxOf(el: Element | null): TextBox | null {
  if (el instanceof HTMLTextAreaElement) return el.readOnly || el.disabled ? null : el;
  if (!(el instanceof HTMLInputElement) || el.readOnly || el.disabled) return null;
  return ['text', 'search', 'tel', 'url', 'email', 'password', 'number', ''].includes(el.type) ? el : null;
}

/** Puts `text` in place of the box's selection, as typing does, and tells the box's listeners. */
function insert(box: TextBox, text: string, inputType: string): void {
  const end = box.value.length;
  box.setRangeText(text, box.selectionStart ?? end, box.selectionEnd ?? end, 'end');
  box.dispatchEvent(new InputEvent('input', { bubbles: true, inputType, data: text === '' ? null : text }));
}

/** Backspace and Delete: the selection, else the character before or after the caret. */
function rubOut(box: TextBox, forward: boolean): void {
  const start = box.selectionStart ?? box.value.length;
  const end = box.selectionEnd ?? start;
  if (start !== end) box.setSelectionRange(start, end);
  else if (forward && end < box.value.length) box.setSelectionRange(start, end + 1);
  else if (!forward && start > 0) box.setSelectionRange(start - 1, end);
  else return;
  insert(box, '', forward ? 'deleteContentForward' : 'deleteContentBackward');
}

function moveCaret(box: TextBox, key: string, extend: boolean): void {
  const length = box.value.length;
  const start = box.selectionStart ?? length;
  const end = box.selectionEnd ?? length;
  const caret = box.selectionDirection === 'backward' ? start : end;
  const to =
    key === 'Home'
      ? 0
      : key === 'End'
        ? length
        : key === 'ArrowLeft'
          ? start !== end && !extend
            ? start
            : caret - 1
          : start !== end && !extend
            ? end
            : caret + 1;
  const at = Math.max(0, Math.min(length, to));
  if (!extend) box.setSelectionRange(at, at);
  else {
    const anchor = caret === end ? start : end;
    box.setSelectionRange(Math.min(anchor, at), Math.max(anchor, at), at < anchor ? 'backward' : 'forward');
  }
}

/** What the browser does with a key no handler took, on the element that has the focus. */
function browserDefault(
  el: Element,
  press: KeyPress,
  stops: { after: (el: Element) => HTMLElement | null; before: (el: Element) => HTMLElement | null },
): void {
  const plain = !press.ctrlKey && !press.metaKey && !press.altKey;
  if (press.key === 'Tab' && !press.ctrlKey && !press.metaKey && !press.altKey) {
    (press.shiftKey ? stops.before(el) : stops.after(el))?.focus();
    return;
  }
  const box = textBoxOf(el);
  const typed = typedBy(press);
  if (box) {
    if (typed !== null) insert(box, typed, 'insertText');
    else if (plain && press.key === 'Enter' && box instanceof HTMLTextAreaElement) insert(box, '\n', 'insertLineBreak');
    else if (plain && (press.key === 'Backspace' || press.key === 'Delete')) rubOut(box, press.key === 'Delete');
    else if (plain && ['ArrowLeft', 'ArrowRight', 'Home', 'End'].includes(press.key)) moveCaret(box, press.key, press.shiftKey);
    return;
  }
  if (el instanceof HTMLElement && el.isContentEditable) {
    if (typed !== null) document.execCommand('insertText', false, typed);
    return;
  }
  // Space and Enter press a button.
  if (el instanceof HTMLButtonElement && plain && (press.key === ' ' || press.key === 'Enter')) el.click();
}

/**
 * Presses the key again on the element that has the focus (the page's body when none has): a keydown goes to
 * it, bubbling through every handler a real key meets, and when none of them prevented it, the browser's own
 * action follows. No keyup is sent: the handlers of the page act on keydown.
 */
export function pressKey(
  press: KeyPress,
  stops: { after: (el: Element) => HTMLElement | null; before: (el: Element) => HTMLElement | null },
  root: Document = document,
): void {
  const el = root.activeElement ?? root.body;
  if (!el) return;
  const event = new KeyboardEvent('keydown', { ...press, bubbles: true, cancelable: true, composed: true });
  if (el.dispatchEvent(event)) browserDefault(el, press, stops);
}
