import { afterEach, describe, expect, it } from 'vitest';
import { fakeHost, resetHost } from '../../../testing/fakeHost';
import { ChoicesStore } from './choices.svelte';
import type { FieldDef, FieldTypeInput, RuleInput, Value } from '../../../wire/protocol';
import { addMonths, dayOf, firstDayOfWeek, isoOf, monthGrid, movedBy } from '../../../ui/calendarDays';
import { choiceListOf, fittingOptions, listText, markedOption, moveMark, severalOptions, severalText, tickedIn } from './choiceList';
import { withPickedDate } from '../../../values/dates';
import { fieldDef } from '../../../testing/records';

const text = (value: string): Value => ({ type: 'text', value });

// The rules are given as loosely as a hand-edited design holds them; the field fills in the rest.
function field(kind: string, rules: object[], extra: Partial<FieldDef> = {}): FieldDef {
  return fieldDef({ ident: 'f', display_name: 'F', field_type: { kind } as FieldTypeInput, rules: rules as RuleInput[], ...extra });
}

describe('choice lists', () => {
  it('takes the first rule that lists something, skipping empty ones', () => {
    const f = field('text', [
      { rule: 'one_of', values: [] },
      { rule: 'one_of', values: [text('A'), text('B')] },
    ]);
    expect(choiceListOf(f)).toEqual({ values: ['A', 'B'], several: false, lookup: null });
  });

  it.each([
    ['a text field', 'text', true],
    ['a memo field', 'memo', true],
    ['a whole number field', 'integer', false],
  ])('lets %s hold several values only when the rule says so', (_, kind, several) => {
    const f = field(kind, [{ rule: 'one_of', values: [text('1')], several: true }]);
    expect(choiceListOf(f)?.several).toBe(several);
  });

  it('uses the list read from another table, the typed values until it is read', () => {
    const f = field('text', [{ rule: 'one_of', values: [text('typed')], from: { table: 'towns' } }]);
    expect(choiceListOf(f)?.values).toEqual(['typed']);
    expect(choiceListOf(f, ['Aix', 'Bonn'])).toEqual({ values: ['Aix', 'Bonn'], several: false, lookup: 'towns' });
  });

  it('gives calculated fields and summaries no list', () => {
    const rules = [{ rule: 'one_of', values: [text('A')] }];
    expect(choiceListOf(field('text', rules, { calculated: true }))).toBeNull();
    expect(choiceListOf(field('text', rules, { summarises: true }))).toBeNull();
  });

  it.each<[Value, string]>([
    [{ type: 'null' }, ''],
    [{ type: 'timestamp', value: '2024-03-01 09:15:00' }, '2024-03-01T09:15:00'],
    [{ type: 'integer', value: 7 }, '7'],
    [{ type: 'boolean', value: true }, 'true'],
  ])('writes the list value %j as %j', (value, written) => {
    expect(listText(value)).toBe(written);
  });

  it('narrows the options to those holding the typed text once the person typed', () => {
    const values = ['Paris', 'Lyon', 'Lille'];
    expect(fittingOptions(values, 'li', false)).toEqual(values);
    expect(fittingOptions(values, 'LI', true)).toEqual(['Lille']);
    expect(fittingOptions(values, '  ', true)).toEqual(values);
  });

  it('marks the option equal to the text, else the first for a text that is not blank', () => {
    expect(markedOption(['a', 'b'], 'b')).toBe(1);
    expect(markedOption(['a', 'b'], 'x')).toBe(0);
    expect(markedOption(['a', 'b'], '')).toBe(-1);
  });

  it('moves the mark with wrapping at both ends', () => {
    expect(moveMark(2, 3, true)).toBe(0);
    expect(moveMark(0, 3, false)).toBe(2);
    expect(moveMark(-1, 3, false)).toBe(2);
    expect(moveMark(0, 0, true)).toBe(-1);
  });

  it('writes ticked values in list order, then the others, one per line', () => {
    expect(severalText(new Set(['B', 'A']), ['A', 'B', 'C'])).toBe('A\nB');
    expect(severalText(new Set(['Z', 'C']), ['A', 'B', 'C'])).toBe('C\nZ');
    expect(severalOptions(['A', 'B'], new Set(['Z', 'A']))).toEqual(['A', 'B', 'Z']);
    expect(tickedIn('A\r\n\n  B \n')).toEqual(['A', 'B']);
  });
});

describe('the month calendar', () => {
  it.each([
    ['de', null, 1],
    ['pl', 'en-US', 1],
    ['ja', null, 0],
    ['pt-BR', null, 0],
    ['en', 'en-US', 0],
    ['en', 'fr-FR', 1],
    ['en', null, 1],
  ])('in %s with the regional locale %s, weeks start on day %i', (language, regional, first) => {
    expect(firstDayOfWeek(language, regional)).toBe(first);
  });

  it('shows six weeks from the start of the week that holds the first of the month', () => {
    const monday = monthGrid(2026, 6, 1);
    expect(monday).toHaveLength(42);
    expect(isoOf(monday[0]!)).toBe('2026-06-01');
    expect(isoOf(monthGrid(2026, 6, 0)[0]!)).toBe('2026-05-31');
  });

  it.each([
    ['2026-01-31', 'PageDown', false, '2026-02-28'],
    ['2024-01-31', 'PageDown', false, '2024-02-29'],
    ['2024-02-29', 'PageDown', true, '2025-02-28'],
    ['2026-03-01', 'PageUp', false, '2026-02-01'],
    ['2026-12-31', 'ArrowRight', false, '2027-01-01'],
    ['2026-03-04', 'ArrowUp', false, '2026-02-25'],
    ['2026-06-17', 'Home', false, '2026-06-15'],
    ['2026-06-17', 'End', false, '2026-06-21'],
  ])('from %s, %s (shift %s) goes to %s', (from, key, shift, to) => {
    expect(isoOf(movedBy(dayOf(from)!, key, shift, 1)!)).toBe(to);
  });

  it('keeps a day of the month that the shorter month lacks at its last day', () => {
    expect(isoOf(addMonths(dayOf('2026-03-31')!, -1))).toBe('2026-02-28');
    expect(dayOf('2026-02-30')).toBeNull();
  });

  it('puts a picked date before the time already typed, or before 00:00', () => {
    expect(withPickedDate('2024-01-02 09:15', '2024-03-05', 'en', 'iso')).toBe('2024-03-05 09:15');
    expect(withPickedDate('', '2024-03-05', 'en', 'iso')).toBe('2024-03-05 00:00');
  });
});

describe('the choices store', () => {
  afterEach(() => resetHost());
  const town = field('text', [{ rule: 'one_of', values: [text('typed')], from: { table: 'towns' } }], { ident: 'town' });

  function engineAnswering(lists: Value[][]) {
    const fake = fakeHost(async (c) => {
      const next = lists.shift();
      if (!next) throw { error: 'internal', data: { message: 'the command list_choices is not available in this version of the engine yet' } };
      return { response: 'choices', data: next };
    });
    const sent = fake.sent;
    return sent;
  }

  it('reads a list kept in another table and reads it again when that table changes', async () => {
    const sent = engineAnswering([[text('Aix'), { type: 'null' }], [text('Bonn')]]);
    const store = new ChoicesStore();
    await store.read('people', town);
    expect(store.listed('people', 'town')).toEqual(['Aix', '']);
    store.noticed('orders');
    store.noticed('towns');
    await new Promise((r) => setTimeout(r, 0));
    expect(store.listed('people', 'town')).toEqual(['Bonn']);
    expect(sent.map((c) => c.args)).toEqual([
      { table: 'people', field: 'town' },
      { table: 'people', field: 'town' },
    ]);
  });

  it('keeps the typed values when the list cannot be read, and reads nothing for a typed list', async () => {
    const sent = engineAnswering([]);
    const store = new ChoicesStore();
    await store.read('people', town);
    expect(store.listed('people', 'town')).toBeNull();
    expect(choiceListOf(town, store.listed('people', 'town'))?.values).toEqual(['typed']);
    await store.read('people', field('text', [{ rule: 'one_of', values: [text('A')] }]));
    expect(sent).toHaveLength(1);
  });
});
