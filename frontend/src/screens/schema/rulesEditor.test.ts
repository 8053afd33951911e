import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { fakeHost } from '../../testing/fakeHost';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Command, FieldDef, FieldType, Response, TableDef, Value } from '../../wire/protocol';
import { schema } from '../../app/schema.svelte';
import { setDateShape } from '../../values/dateShape.svelte';
import RulesEditor from './RulesEditor.svelte';
import { fromWorking, rangeEndText, readRangeEnd, toWorking, unreadRangeEnd } from './ruleEditing';
import type { Rule } from './ruleWords';
import { fieldDef, tableDef } from '../../testing/records';

const date = (value: string): Value => ({ type: 'date', value });
const stamp = (value: string): Value => ({ type: 'timestamp', value });
const dates: FieldType = { kind: 'date' };
const stamps: FieldType = { kind: 'timestamp' };

// The program's own date setting, unlike English's month first, shows whether the editor follows it.
beforeEach(() => setDateShape('dmy-dot'));
afterEach(() => setDateShape('language'));

describe('the ends of a date or timestamp range', () => {
  it.each<[string, Value | null, string]>([
    ['a date in the date setting', date('2026-03-01'), '01.03.2026'],
    ['a timestamp as that date and the time without zero seconds', stamp('2026-03-01 09:30:00'), '01.03.2026 09:30'],
    ['a timestamp keeping seconds that are not zero', stamp('2026-03-01 09:30:15'), '01.03.2026 09:30:15'],
    ['a whole number as it is', { type: 'integer', value: 5 }, '5'],
    ['no end as nothing', null, ''],
  ])('shows %s', (_, value, text) => {
    expect(rangeEndText(value, 'en')).toBe(text);
  });

  it.each<[string, string, FieldType, Value | null]>([
    ['a date typed in the date setting', '15.04.2026', dates, date('2026-04-15')],
    ["a date typed in the file's own form", '2026-04-15', dates, date('2026-04-15')],
    ['a timestamp typed in the date setting', '15.04.2026 8:05', stamps, stamp('2026-04-15 08:05:00')],
    ['a blank end as no end', '  ', dates, null],
    ['a date that does not read as text, for the engine to refuse', '31.02.2026', dates, { type: 'text', value: '31.02.2026' }],
    ['a whole number as before', '7', { kind: 'integer' }, { type: 'integer', value: 7 }],
  ])('reads %s', (_, text, type, value) => {
    expect(readRangeEnd(text, type, 'en')).toEqual(value);
  });

  it.each<[string, Value, FieldType, string]>([
    ['de-DE', { type: 'boolean', value: true }, { kind: 'boolean' }, 'Yes'],
    ['de-DE', { type: 'number', value: 1234.5 }, { kind: 'number' }, '1234,5'],
    ['de-DE', { type: 'decimal', value: '12.50' }, { kind: 'decimal', scale: 2, currency: null }, '12,50'],
    ['de-CH', { type: 'decimal', value: '12.50' }, { kind: 'decimal', scale: 2, currency: null }, '12.50'],
    ['en-IN', { type: 'integer', value: 100000 }, { kind: 'integer' }, '100000'],
  ])('%s: shows the end %j in the region and the page’s words, and reads it back', (region, value, type, text) => {
    expect(rangeEndText(value, region)).toBe(text);
    expect(readRangeEnd(text, type, region)).toEqual(value);
  });

  it('marks only a date or timestamp end that does not read', () => {
    expect([
      unreadRangeEnd('31.02.2026', dates, 'en'),
      unreadRangeEnd('15.04.2026', stamps, 'en'),
      unreadRangeEnd('', dates, 'en'),
      unreadRangeEnd('x', { kind: 'integer' }, 'en'),
    ]).toEqual([true, true, false, false]);
  });

  it('sends a saved range back unchanged after it is shown and read again', () => {
    const rules: Rule[] = [{ rule: 'between', from: date('2026-01-01'), to: date('2026-12-31') }];
    expect(fromWorking(toWorking(rules, 'en'), dates, 'en')).toEqual(rules);
    const moments: Rule[] = [{ rule: 'between', from: stamp('2026-01-01 08:00:00'), to: null }];
    expect(fromWorking(toWorking(moments, 'en'), stamps, 'en')).toEqual(moments);
  });
});

function host(answer: (c: Command) => Response | Promise<Response>) {
  return fakeHost(answer).sent;
}

describe('the range of a date field in the rules editor', () => {
  const due = (type: FieldType, rules: Rule[]): FieldDef => fieldDef({ ident: 'due', display_name: 'Due', field_type: type, rules });
  const table = (field: FieldDef): TableDef => tableDef({ ident: 'tasks', display_name: 'Tasks', fields: [field] });
  beforeEach(() => schema.reset());

  it('shows the ends in the date setting, takes a day from the calendar and sends the dates as the file keeps them', async () => {
    const field = due(dates, [{ rule: 'between', from: date('2026-03-01'), to: null }]);
    const sent = host(() => ({ response: 'table', data: tableDef(table(field)) }));
    render(RulesEditor, { table: table(field), field, onclose: vi.fn(), oncalculate: vi.fn() });
    const from = screen.getByRole('textbox', { name: 'From' });
    const to = screen.getByRole('textbox', { name: 'To' });
    expect(from).toHaveValue('01.03.2026');
    expect(from).toHaveAttribute('type', 'text');
    await fireEvent.input(to, { target: { value: '2026-03-31' } });
    await fireEvent.click(screen.getByRole('button', { name: /^Calendar for To/ }));
    const calendar = await screen.findByRole('dialog', { name: 'Choose a date for To' });
    expect(calendar.querySelector('[data-day="2026-03-31"]')).toHaveAttribute('aria-pressed', 'true');
    await fireEvent.click(calendar.querySelector<HTMLElement>('[data-day="2026-03-30"]')!);
    await fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    await waitFor(() => expect(to).toHaveValue('30.03.2026'));
    await fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toEqual({
      command: 'set_field_rules',
      args: { table: 'tasks', field: 'due', rules: [{ rule: 'between', from: date('2026-03-01'), to: date('2026-03-30') }] },
    });
  });

  it('offers the calendar for a timestamp end and says how to write one that does not read', async () => {
    const field = due(stamps, [{ rule: 'between', from: null, to: null }]);
    host(() => ({ response: 'table', data: tableDef(table(field)) }));
    render(RulesEditor, { table: table(field), field, onclose: vi.fn(), oncalculate: vi.fn() });
    const from = screen.getByRole('textbox', { name: 'From' });
    await fireEvent.input(from, { target: { value: '15.04.2026' } });
    await fireEvent.keyDown(from, { key: 'ArrowDown', altKey: true });
    const calendar = await screen.findByRole('dialog', { name: 'Choose a date for From' });
    expect(calendar.querySelector('[data-day="2026-04-15"]')).toHaveAttribute('aria-pressed', 'true');
    await fireEvent.keyDown(calendar, { key: 'Escape' });
    expect(from).toHaveAttribute('aria-invalid', 'true');
    expect(screen.getByText(/^Write the date like 11\.03\.\d{4}, then the time/)).toBeInTheDocument();
    await fireEvent.input(from, { target: { value: '15.04.2026 08:00' } });
    expect(from).not.toHaveAttribute('aria-invalid');
  });
});
