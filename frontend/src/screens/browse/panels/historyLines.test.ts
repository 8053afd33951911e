import { describe, expect, it } from 'vitest';
import type { FieldDef, HistoryEntry, Value } from '../../../wire/protocol';
import { translateIn } from '../../../i18n';
import { csvValue, historyCsv, historyFileName, historyLines, longDate } from './historyLines';
import { whenText } from '../../../ui/when';
import { fieldDef } from '../../../testing/records';
import { inZone } from '../../../ui/zoneTestKit';

const t = (key: string, params?: Record<string, string | number | bigint | null | undefined>) => translateIn('en', key, params);
const text = (value: string): Value => ({ type: 'text', value });
const nothing: Value = { type: 'null' };

const fields: FieldDef[] = [
  fieldDef({ ident: 'name', display_name: 'Name', field_type: { kind: 'text', max_len: null } }),
  fieldDef({ ident: 'visits', display_name: 'Visits', field_type: { kind: 'integer' } }),
];

/** A UTC stored time for a local moment, as the engine writes it. */
function stored(local: Date): string {
  return local.toISOString().slice(0, 19).replace('T', ' ');
}

const now = new Date(2026, 5, 17, 10, 0, 0); // a Wednesday, local time
const earlier = stored(new Date(2026, 5, 17, 9, 5, 0));

function entry(over: Partial<HistoryEntry>): HistoryEntry {
  return {
    table: 'people',
    row_id: 1,
    field: 'name',
    field_name: 'Name',
    at: earlier,
    by: 'Ann',
    by_user_id: null,
    old: nothing,
    new: nothing,
    kind: 'changed',
    ...over,
  };
}

describe('history lines', () => {
  it('tells a whole record added in one save once, however many fields it filled', () => {
    const added = ['name', 'visits', 'joined'].map((field) => entry({ kind: 'added', field, new: text('x') }));
    expect(historyLines(added, fields, t, 'en-GB', now)).toEqual(['Ann added this record, today 09:05']);
    expect(historyCsv(added, fields, t).split('\r\n').filter(Boolean)).toHaveLength(4);
  });

  it('keeps apart acts of the same kind by another person or at another time', () => {
    const list = [
      entry({ kind: 'deleted', by: 'Ann' }),
      entry({ kind: 'deleted', by: 'Bob' }),
      entry({ kind: 'restored', by: 'Bob' }),
      entry({ kind: 'restored', by: 'Bob', at: stored(new Date(2026, 5, 17, 8, 0, 0)) }),
    ];
    expect(historyLines(list, fields, t, 'en-GB', now)).toHaveLength(4);
  });

  it.each([
    ['a change', text('Ann'), text('Anna'), 'Ann changed Name from Ann to Anna, today 09:05'],
    ['nothing to a value', nothing, text('Anna'), 'Ann filled in Name with Anna, today 09:05'],
    ['a value to nothing', text('Ann'), nothing, 'Ann cleared Name — it was Ann — today 09:05'],
  ])('tells %s in its own words', (_, old, now_, line) => {
    expect(historyLines([entry({ old, new: now_ })], fields, t, 'en-GB', now)).toEqual([line]);
  });

  it('makes one line per changed field of one save', () => {
    const list = [
      entry({ old: text('a'), new: text('b') }),
      entry({ field: 'visits', field_name: 'Visits', old: { type: 'integer', value: 1 }, new: { type: 'integer', value: 1200 } }),
    ];
    expect(historyLines(list, fields, t, 'en-GB', now)).toEqual([
      'Ann changed Name from a to b, today 09:05',
      'Ann changed Visits from 1 to 1,200, today 09:05',
    ]);
  });

  it.each([
    ['the current name', { field: 'name', field_name: 'Old name' }, 'Name'],
    ['the name the engine kept', { field: 'gone', field_name: 'Phone' }, 'Phone'],
    ['the mark of a removed field', { field: 'gone', field_name: null }, 'a field since removed'],
  ])('labels a field with %s', (_, over, label) => {
    expect(historyLines([entry({ ...over, new: text('x') })], fields, t, 'en-GB', now)[0]).toBe(`Ann filled in ${label} with x, today 09:05`);
  });
});

describe('when a change was made', () => {
  it.each([
    ['late yesterday', new Date(2026, 5, 16, 23, 30), 'yesterday 23:30'],
    ['three days ago', new Date(2026, 5, 14, 8, 15), 'Sunday 08:15'],
  ])('%s', (_, moment, said) => {
    expect(whenText(stored(moment), t, 'en-GB', now)).toBe(said);
  });

  it('shows the date and time from seven days back, and for a time still to come', () => {
    for (const moment of [new Date(2026, 5, 9, 8, 15), new Date(2026, 5, 20, 8, 15)]) {
      const said = whenText(stored(moment), t, 'en-GB', now);
      expect(said).toMatch(/2026/);
      expect(said).not.toMatch(/today|yesterday|day /);
    }
  });

  it.each([
    ['en-US', 'today 09:05 AM'],
    ['en-AU', 'today 09:05 am'],
    ['en-IN', 'today 09:05 am'],
    ['en-GB', 'today 09:05'],
    ['de-DE', 'today 09:05'],
  ])('writes the hours as the region %s does', (region, said) => {
    expect(whenText(earlier, t, region, now).replace(/\s/gu, ' ')).toBe(said);
  });

  it('names the offset on a day the clocks go back, and only then', () => {
    const said = inZone('America/New_York', () => {
      const sunday = new Date(2026, 10, 1, 12, 0);
      const monday = new Date(2026, 10, 2, 12, 0);
      // Twice 01:30 on the Sunday the clocks go back, an hour apart; the Monday has one offset.
      return [
        whenText('2026-11-01 05:30:00', t, 'en-US', sunday),
        whenText('2026-11-01 06:30:00', t, 'en-US', sunday),
        whenText('2026-11-02 06:30:00', t, 'en-US', monday),
      ];
    });
    expect(said.map((s) => s.replace(/\s/gu, ' '))).toEqual(['today 01:30 AM EDT', 'today 01:30 AM EST', 'today 01:30 AM']);
    const older = inZone('Europe/Berlin', () => historyLines([entry({ at: '2026-03-29 00:30:00', new: text('x') })], fields, t, 'de-DE', now));
    expect(older[0]).toMatch(/29\. März 2026, 01:30 MEZ$/u);
  });

  it('shows a text that does not read as it is', () => {
    expect(whenText('soon', t, 'en-GB', now)).toBe('soon');
    expect(longDate('2026-02-30 10:00:00', 'en')).toBe('2026-02-30 10:00:00');
  });

  it('writes a long date in the page language', () => {
    expect(longDate('2026-03-01 12:00:00', 'en')).toBe('March 1, 2026');
    expect(longDate('2026-03-01 12:00:00', 'de')).toBe('1. März 2026');
  });
});

describe('history as CSV', () => {
  it.each<[string, Value, string]>([
    ['a formula-like text', text('=SUM(A1)'), "'=SUM(A1)"],
    ['a negative number text', text('-12.5'), '-12.5'],
    ['a plus number text', text('+3'), '+3'],
    ['a minus word', text('-x'), "'-x"],
    ['an at sign', text('@home'), "'@home"],
    ['nothing', nothing, ''],
    ['a boolean', { type: 'boolean', value: true }, 'true'],
    ['a big whole number', { type: 'integer', value: '9007199254740993' }, '9007199254740993'],
    ['a small number', { type: 'number', value: 1.5e-7 }, '0.00000015'],
    ['a decimal', { type: 'decimal', value: '12.50' }, '12.50'],
  ])('writes %s', (_, value, cell) => {
    expect(csvValue(value)).toBe(cell);
  });

  it('quotes cells with commas and quotes, and ends every row with CR LF', () => {
    const csv = historyCsv([entry({ old: text('a, "b"'), new: text('c') })], fields, t);
    expect(csv.startsWith('\uFEFFWhen,Who,What,Field,From,To\r\n')).toBe(true);
    expect(csv.endsWith(`${earlier},Ann,changed,Name,"a, ""b""",c\r\n`)).toBe(true);
  });

  it('offers a file name of the table and the record', () => {
    expect(historyFileName('people', 12)).toBe('history-people-12.csv');
  });
});
