import { describe, expect, it } from 'vitest';
import { KeysAhead, keptAtMost, keysAhead, type KeysAheadHost } from './keysAhead';
import type { KeyPress } from './pressKey';

/** A host whose window is a plain event target, whose presses are written down, and whose clock is by hand. */
function world() {
  const target = new EventTarget();
  const pressed: string[] = [];
  const timers: { ms: number; then: () => void; live: boolean }[] = [];
  let onPress: (key: KeyPress) => void = () => {};
  let onSettle: () => void = () => {};
  const host: KeysAheadHost = {
    listen(handler) {
      const h = (e: Event) => handler(e as KeyboardEvent);
      target.addEventListener('keydown', h);
      return () => target.removeEventListener('keydown', h);
    },
    press(key) {
      pressed.push(key.ctrlKey ? `Ctrl+${key.key}` : key.key);
      onPress(key);
    },
    settle: () => Promise.resolve(onSettle()),
    later(ms, then) {
      const timer = { ms, then, live: true };
      timers.push(timer);
      return () => (timer.live = false);
    },
  };
  /** Types a key on the window; answers whether it went on to the page (was not caught). */
  const type = (key: string, more: Partial<KeyboardEventInit> = {}) => target.dispatchEvent(new KeyboardEvent('keydown', { key, cancelable: true, ...more }));
  return { host, pressed, timers, type, whenPressed: (f: (key: KeyPress) => void) => (onPress = f), whenSettling: (f: () => void) => (onSettle = f) };
}

describe('keys typed ahead of a new cell', () => {
  it('catches every key from the ask on and gives them in the order typed, then lets keys through again', async () => {
    const w = world();
    const keys = new KeysAhead(w.host);
    expect(w.type('x')).toBe(true);
    const turn = keys.catch();
    for (const key of ['D', 'a', 'Backspace', 'n', 'Tab', '7']) expect(w.type(key)).toBe(false);
    expect(w.type('s', { ctrlKey: true })).toBe(false);
    expect(w.pressed).toEqual([]);
    await keys.give(turn);
    expect(w.pressed).toEqual(['D', 'a', 'Backspace', 'n', 'Tab', '7', 'Ctrl+s']);
    expect(keys.catching).toBe(false);
    expect(w.type('y')).toBe(true);
    expect(w.pressed).toHaveLength(7);
  });

  it('lets through what only shifts the next key and what an input method composes', () => {
    const w = world();
    const keys = new KeysAhead(w.host);
    keys.catch();
    expect(w.type('Shift')).toBe(true);
    expect(w.type('Control')).toBe(true);
    expect(w.type('Process')).toBe(true);
    expect(w.type('a', { isComposing: true })).toBe(true);
    expect(keys.waiting).toEqual([]);
  });

  it('gives keys typed while it gives after those kept, and the keys it presses are not caught again', async () => {
    const w = world();
    const keys = new KeysAhead(w.host);
    const turn = keys.catch();
    w.type('a');
    w.type('b');
    // The key pressed again reaches the window too; a key the person types meanwhile is caught.
    w.whenPressed((key) => expect(w.type(key.key)).toBe(true));
    w.whenSettling(() => {
      if (w.pressed.length === 1) expect(w.type('c')).toBe(false);
    });
    await keys.give(turn);
    expect(w.pressed).toEqual(['a', 'b', 'c']);
  });

  it('hands the keys after one that asked for another new record to that record', async () => {
    const w = world();
    const keys = new KeysAhead(w.host);
    const first = keys.catch();
    for (const key of ['A', 'n', 'B']) w.type(key, { ctrlKey: key === 'n' });
    let second = 0;
    w.whenPressed((key) => {
      if (key.key === 'n') second = keys.catch();
    });
    await keys.give(first);
    expect(w.pressed).toEqual(['A', 'Ctrl+n']);
    expect(keys.catching).toBe(true);
    expect(keys.waiting.map((k) => k.key)).toEqual(['B']);
    // The first catch is over: giving for it again gives nothing.
    await keys.give(first);
    expect(w.pressed).toHaveLength(2);
    await keys.give(second);
    expect(w.pressed).toEqual(['A', 'Ctrl+n', 'B']);
    expect(keys.catching).toBe(false);
  });

  it('gives the keys wherever the focus is when the cell does not come in time, and only once', async () => {
    const w = world();
    const keys = new KeysAhead(w.host);
    const turn = keys.catch();
    w.type('Q');
    const timer = w.timers.at(-1)!;
    expect(timer.ms).toBe(keptAtMost);
    timer.then();
    await Promise.resolve();
    await Promise.resolve();
    await keys.give(turn);
    expect(w.pressed).toEqual(['Q']);
    expect(keys.catching).toBe(false);
  });

  it('on the page, leaves the keys typed into a dialog that opened meanwhile to the dialog', async () => {
    const turn = keysAhead.catch();
    const type = (key: string) => window.dispatchEvent(new KeyboardEvent('keydown', { key, cancelable: true }));
    try {
      expect(type('a')).toBe(false);
      const dialog = document.createElement('div');
      dialog.setAttribute('aria-modal', 'true');
      document.body.append(dialog);
      expect(type('Enter')).toBe(true);
      dialog.remove();
      expect(type('b')).toBe(false);
      expect(keysAhead.waiting.map((k) => k.key)).toEqual(['a', 'b']);
    } finally {
      keysAhead.forget();
    }
    await keysAhead.give(turn);
    expect(keysAhead.catching).toBe(false);
  });
});
