import { afterEach, describe, expect, it } from 'vitest';
import { pressKey, typedBy, type KeyPress } from './pressKey';
import { stopAfter, stopBefore } from '../../../ui/tabOrder';

const stops = { after: stopAfter, before: stopBefore };
const key = (k: string, more: Partial<KeyPress> = {}): KeyPress => ({
  key: k,
  code: '',
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  metaKey: false,
  ...more,
});

afterEach(() => document.body.replaceChildren());

function boxWith(value: string, caret = value.length, end = caret): HTMLInputElement {
  document.body.innerHTML = '<button id="before">b</button><input id="box" type="text"><button id="after">a</button>';
  const box = document.querySelector<HTMLInputElement>('#box')!;
  box.value = value;
  box.focus();
  box.setSelectionRange(caret, end);
  return box;
}

describe('a key pressed again where the focus is', () => {
  it.each([
    { case: 'a letter goes in at the caret', value: 'Dna', caret: 1, keys: [key('a')], expected: 'Dana' },
    { case: 'a letter takes the place of the selected text', value: 'old', caret: 0, end: 3, keys: [key('N')], expected: 'N' },
    { case: 'AltGr types', value: '', caret: 0, keys: [key('@', { ctrlKey: true, altKey: true })], expected: '@' },
    { case: 'Backspace rubs out the character before the caret', value: 'Danx', caret: 4, keys: [key('Backspace')], expected: 'Dan' },
    { case: 'Delete rubs out the character after it', value: 'xDan', caret: 0, keys: [key('Delete')], expected: 'Dan' },
    { case: 'Backspace at the start leaves the text', value: 'Dan', caret: 0, keys: [key('Backspace')], expected: 'Dan' },
    { case: 'Home and End move the caret', value: 'an', caret: 1, keys: [key('Home'), key('D'), key('End'), key('a')], expected: 'Dana' },
    { case: 'the arrows move it a character', value: 'Dn', caret: 2, keys: [key('ArrowLeft'), key('a'), key('ArrowRight'), key('a')], expected: 'Dana' },
    { case: 'Ctrl with a letter types nothing', value: 'Dan', caret: 3, keys: [key('s', { ctrlKey: true })], expected: 'Dan' },
  ])('$case', ({ value, caret, end, keys, expected }) => {
    const box = boxWith(value, caret, end ?? caret);
    const typed: string[] = [];
    box.addEventListener('input', () => typed.push(box.value));
    for (const k of keys) pressKey(k, stops);
    expect(box.value).toBe(expected);
    // Each change is told to the box's listeners, as typing tells them.
    expect(typed.at(-1) ?? value).toBe(expected);
  });

  it('goes to the handlers first, and one that takes the key leaves the browser nothing to do', () => {
    const box = boxWith('12');
    const seen: string[] = [];
    window.addEventListener('keydown', (e) => seen.push(`window ${e.key}`), { once: true });
    box.addEventListener('keydown', (e) => {
      seen.push(`box ${e.key}`);
      e.preventDefault();
    });
    pressKey(key('x'), stops);
    expect(seen).toEqual(['box x', 'window x']);
    expect(box.value).toBe('12');
  });

  it('moves on with Tab and back with Shift+Tab, past what Tab does not stop at', () => {
    document.body.innerHTML = '<input id="a"><button id="off" disabled>x</button><span tabindex="-1" id="skip">s</span><button id="b">b</button>';
    document.querySelector<HTMLElement>('#a')!.focus();
    pressKey(key('Tab'), stops);
    expect(document.activeElement?.id).toBe('b');
    pressKey(key('Tab', { shiftKey: true }), stops);
    expect(document.activeElement?.id).toBe('a');
  });

  it('presses a button with Space and Enter', () => {
    document.body.innerHTML = '<button id="b">b</button>';
    const button = document.querySelector<HTMLButtonElement>('#b')!;
    let pressed = 0;
    button.addEventListener('click', () => pressed++);
    button.focus();
    pressKey(key(' '), stops);
    pressKey(key('Enter'), stops);
    pressKey(key('a'), stops);
    expect(pressed).toBe(2);
  });

  it('starts a new line with Enter in a box of several lines', () => {
    document.body.innerHTML = '<textarea id="t"></textarea>';
    const area = document.querySelector<HTMLTextAreaElement>('#t')!;
    area.focus();
    for (const k of [key('a'), key('Enter'), key('b')]) pressKey(k, stops);
    expect(area.value).toBe('a\nb');
  });

  it.each([
    { press: key('a'), typed: 'a' },
    { press: key('Enter'), typed: null },
    { press: key('a', { metaKey: true }), typed: null },
    { press: key('a', { altKey: true }), typed: null },
    { press: key('ä', { ctrlKey: true, altKey: true }), typed: 'ä' },
  ])('types $typed for $press.key', ({ press, typed }) => {
    expect(typedBy(press)).toBe(typed);
  });
});
