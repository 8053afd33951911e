// The "Shown as" list of the browse screen: the value each choice carries, and how a long name is cut to fit.

/** U+0001 cannot be in a design's name, so no form name can look like a grid's value or the reverse. */
const gridMark = '\u0001grid\u0001';
const formMark = '\u0001form\u0001';

/** The plain grid, and each record on its own without a form of the person's design. */
export const plainGrid = '';
export const oneByOne = 'form';

export type ShownChoice = { shows: 'grid' } | { shows: 'oneByOne' } | { shows: 'ownGrid'; name: string } | { shows: 'form'; name: string };

export const gridValue = (name: string): string => gridMark + name;
export const formValue = (name: string): string => formMark + name;

export function choiceOf(value: string): ShownChoice {
  if (value.startsWith(gridMark)) return { shows: 'ownGrid', name: value.slice(gridMark.length) };
  if (value.startsWith(formMark)) return { shows: 'form', name: value.slice(formMark.length) };
  return value === oneByOne ? { shows: 'oneByOne' } : { shows: 'grid' };
}

/**
 * A name longer than 16 characters is shown in two parts, so that its end stays in view when the start is
 * cut off: split at a space among its last 10 characters (not its first or last character), else before
 * its last 8. A shorter name is one part.
 */
export function splitName(name: string): [string, string] {
  const chars = [...name];
  if (chars.length <= 16) return [name, ''];
  for (let at = chars.length - 2; at >= Math.max(1, chars.length - 10); at--) {
    if (chars[at] === ' ') return [chars.slice(0, at).join(''), chars.slice(at).join('')];
  }
  return [chars.slice(0, -8).join(''), chars.slice(-8).join('')];
}
