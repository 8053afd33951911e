import { describe, expect, it } from 'vitest';
import { choiceOf, formValue, gridValue, oneByOne, plainGrid, splitName } from './shownAs';

describe('the choices of the Shown as list', () => {
  it.each([
    [plainGrid, { shows: 'grid' }],
    [oneByOne, { shows: 'oneByOne' }],
    // A form called "form" is not mistaken for one record at a time, nor a form for a grid of the same name.
    [formValue('form'), { shows: 'form', name: 'form' }],
    [gridValue('Phone list'), { shows: 'ownGrid', name: 'Phone list' }],
    [formValue('Phone list'), { shows: 'form', name: 'Phone list' }],
  ])('%j reads back as %j', (value, choice) => {
    expect(choiceOf(value)).toEqual(choice);
  });
});

describe('a long name in the closed list', () => {
  it.each([
    ['Sixteen chars ok', ['Sixteen chars ok', '']],
    // 20 characters without a space: the first 12, then the last 8.
    ['ABCDEFGHIJKLMNOPQRST', ['ABCDEFGHIJKL', 'MNOPQRST']],
    // The last space among the last 10 characters wins.
    ['Customers by town and year', ['Customers by town and', ' year']],
    // A space as the very last character does not count, nor one before the last 10.
    ['Customers of the yearABCDEFGH ', ['Customers of the yearA', 'BCDEFGH ']],
    ['Überweisungsliste für', ['Überweisungsliste', ' für']],
  ])('%j shows as %j', (name, parts) => {
    expect(splitName(name)).toEqual(parts);
  });
});
