import { describe, expect, it } from 'vitest';
import { faceKeyWake } from './cellFace';

describe('a key pressed on a cell that is only selected', () => {
  const press = (key: string, mods: { ctrlKey?: boolean; metaKey?: boolean; altKey?: boolean; isComposing?: boolean } = {}) => ({
    key,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    isComposing: false,
    ...mods,
  });

  it.each([
    ['Enter', press('Enter'), 'open'],
    ['F2', press('F2'), 'open'],
    ['a letter', press('B'), { typed: 'B' }],
    ['a digit', press('7'), { typed: '7' }],
    ['a letter with an accent', press('é'), { typed: 'é' }],
    ['AltGr with a key (Ctrl and Alt together)', press('@', { ctrlKey: true, altKey: true }), { typed: '@' }],
    ['Space, which presses the face', press(' '), null],
    ['Tab', press('Tab'), null],
    ['an arrow', press('ArrowDown'), null],
    ['Ctrl+C', press('c', { ctrlKey: true }), null],
    ['Command+V', press('v', { metaKey: true }), null],
    ['Alt with a letter', press('x', { altKey: true }), null],
    ['a key while composing', press('a', { isComposing: true }), null],
  ])('%s asks %j', (_, event, asks) => {
    expect(faceKeyWake(event)).toEqual(asks);
  });
});
