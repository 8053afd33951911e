// The designer's settings: the columns a list reaches through relationships, where the focus goes
// after a level or total button, the placeholders of the crosstab's heading boxes and the calendar
// of a date question.
import { fireEvent, render, screen } from '@testing-library/svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { FieldDef, Related } from '../../wire/protocol';
import { fakeHost } from '../../testing/fakeHost';
import { ran } from '../../testing/records';
import { chooseLanguage, t } from '../../i18n';
import { navigation } from '../../app/window/navigation.svelte';
import { schema } from '../../app/schema.svelte';
import { relationships } from '../../app/relationships.svelte';
import { reports } from './reports.svelte';
import { edits } from './reportEdits';
import { newReport } from './newReport';
import { choiceValue, columnChoices, columnFieldName, reachedTables, readChoice } from './listColumns';
import { focusAfter } from './rowFocus';
import { answerKind } from './answerKind';
import ReportsScreen from './ReportsScreen.svelte';

const field = (ident: string, display_name: string, kind = 'text') => ({ ident, display_name, field_type: { kind } }) as unknown as FieldDef;
const salesFields = [field('region', 'Region'), field('amount', 'Amount', 'decimal'), field('day', 'Day', 'date'), field('customer', 'Customer')];
const customerFields = [field('name', 'Name'), field('city', 'City')];
const side = (table: string, fields: string[]) => ({ table, fields });
const related = (name: string, from: string, to: string, toMany: 'one' | 'several', fromMany: 'one' | 'several'): Related => ({
  name,
  from: side(from, ['x']),
  to: side(to, ['y']),
  from_table_name: from === 'sales' ? 'Sales' : from === 'customers' ? 'Customers' : 'Lines',
  to_table_name: to === 'sales' ? 'Sales' : to === 'customers' ? 'Customers' : 'Lines',
  from_field_names: ['X'],
  to_field_names: ['Y'],
  to_many: toMany,
  from_many: fromMany,
});
const links = [
  related('Buyer', 'sales', 'customers', 'one', 'several'),
  related('Lines', 'sales', 'lines', 'several', 'one'),
  // Seen from its other side: one customer's record per sale.
  related('Account', 'customers', 'sales', 'several', 'one'),
];

describe('the columns a list can add', () => {
  const fieldsOf = (table: string) => (table === 'customers' ? customerFields : null);

  it('reaches only the tables that give one record per record here', () => {
    expect(reachedTables(links, 'sales', fieldsOf).map((r) => [r.via, r.table, r.tableName, r.fields.length])).toEqual([
      ['Buyer', 'customers', 'Customers', 2],
      ['Account', 'customers', 'Customers', 2],
    ]);
  });

  it('offers the fields not shown directly, then a group per relationship of the fields not shown through it', () => {
    const reaches = reachedTables(links, 'sales', fieldsOf);
    const columns = [
      { via: null, field: 'region' },
      { via: 'Buyer', field: 'name' },
      { via: null, field: 'name' },
    ];
    const groups = columnChoices(salesFields, columns, reaches, t);
    expect(groups.map((g) => [g.label, g.choices.map((c) => c.name)])).toEqual([
      [null, ['Amount', 'Customer', 'Day']],
      ['Buyer → Customers', ['City']],
      ['Account → Customers', ['City', 'Name']],
    ]);
    expect(readChoice(groups[1]!.choices[0]!.value)).toEqual({ via: 'Buyer', field: 'city' });
    // A relationship whose fields are all shown gets no group.
    expect(columnChoices(salesFields, [...columns, { via: 'Buyer', field: 'city' }], reaches, t).map((g) => g.label)).toEqual([null, 'Account → Customers']);
  });

  it.each([
    [choiceValue(null, 'region'), { via: null, field: 'region' }],
    [choiceValue('Buyer', 'city'), { via: 'Buyer', field: 'city' }],
    ['', null],
    ['region', null],
    ['[1,"x"]', null],
    ['["a"]', null],
  ])('reads the choice %j as %j', (value, choice) => expect(readChoice(value)).toEqual(choice));

  it('names a related column from the table it reads', () => {
    const reaches = reachedTables(links, 'sales', fieldsOf);
    expect(columnFieldName({ via: 'Buyer', field: 'city' }, salesFields, reaches)).toBe('City');
    expect(columnFieldName({ via: null, field: 'day' }, salesFields, reaches)).toBe('Day');
    expect(columnFieldName({ via: 'Gone', field: 'city' }, salesFields, reaches)).toBe('city');
  });
});

describe('the focus after a row button', () => {
  it.each([
    ['outer', 1, 3, true, { row: 1, control: 'outer' }],
    ['outer', 1, 2, true, { row: 1, control: 'outer' }],
    ['inner', 1, 3, true, { row: 1, control: 'inner' }],
    // The row's button can no longer be pressed: its field list takes the focus.
    ['inner', 0, 1, true, { row: 0, control: 'field' }],
    ['remove', 0, 2, true, { row: 0, control: 'remove' }],
    ['remove', 0, 1, true, { row: 0, control: 'field' }],
    // The last row went: the add list stands there now, or else the row above.
    ['remove', 2, 2, true, 'add'],
    ['remove', 3, 3, false, { row: 2, control: 'field' }],
    // A level added from the add list: its new row stands where the list was.
    ['field', 2, 3, false, { row: 2, control: 'field' }],
  ] as const)('%s of row %i, leaving %i rows (adding: %s), focuses %j', (control, row, count, adding, target) => {
    expect(focusAfter(control, row, count, adding)).toEqual(target);
  });
});

describe('the answer of a question', () => {
  it.each([
    ['date', 'is', 'date', true],
    ['timestamp', 'at_least', 'timestamp', true],
    ['date', 'contains', 'date', false],
    ['text', 'is', null, false],
    ['integer', 'more_than', null, false],
  ] as const)('a %s field asked "%s" shows the pattern of %s, with a calendar: %s', (kind, test, pattern, calendar) => {
    expect(answerKind({ kind } as never, test)).toEqual({ pattern, calendar });
  });
  it('is plain text when the field is gone', () => expect(answerKind(null, 'is')).toEqual({ pattern: null, calendar: false }));
});

describe('the crosstab edits', () => {
  const crosstab = newReport('X', 'crosstab', 'sales', salesFields, t, true);
  const three = [
    edits.addCellTotal({ field: 'amount', summary: 'sum', label: null, shade: null }),
    edits.addCellTotal({ field: 'amount', summary: 'average', label: 'Mean', shade: null }),
  ].reduce((r, step) => step(r), crosstab);
  const cellOf = (r: typeof crosstab) => (r.layout.layout === 'crosstab' ? [r.layout.cell, ...(r.layout.more ?? [])].map((c) => c.summary) : []);

  it('moves a total within the cell and no further', () => {
    expect(cellOf(edits.moveCellTotal(2, -1)(three))).toEqual(['count', 'average', 'sum']);
    expect(cellOf(edits.moveCellTotal(0, 1)(three))).toEqual(['sum', 'count', 'average']);
    expect(edits.moveCellTotal(0, -1)(three)).toBe(three);
    expect(edits.moveCellTotal(2, 1)(three)).toBe(three);
  });

  it.each([
    ['Mean per month', 'Mean per month'],
    ['  ', null],
    ['', null],
    ['x'.repeat(70), 'x'.repeat(60)],
  ])('keeps an average heading of %j as %j', (text, kept) => {
    const layout = edits.setAverageLabel(text)(edits.setAverageLabel('Before')(crosstab)).layout;
    expect(layout.layout === 'crosstab' ? layout.average_label : 'not a crosstab').toBe(kept);
  });
});

describe('the designer on screen', () => {
  beforeEach(() => {
    chooseLanguage('en');
    schema.reset();
    reports.reset();
    relationships.reset();
    schema.tables = [{ ident: 'sales', display_name: 'Sales' } as never, { ident: 'customers', display_name: 'Customers' } as never];
    const table = (ident: string, display_name: string, fields: FieldDef[]) => ({
      ident,
      display_name,
      fields,
      unique_together: [],
      rights: { create: true, update: true, delete: true },
    });
    fakeHost({
      describe_table: (args) => ({
        response: 'table',
        data: args.table === 'customers' ? table('customers', 'Customers', customerFields) : table('sales', 'Sales', salesFields),
      }),
      list_reports: () => ({ response: 'reports', data: [] }),
      list_pins: () => ({ response: 'pins', data: { reports: [], queries: [] } }),
      list_finds: () => ({ response: 'finds', data: [] }),
      list_relationships: () => ({ response: 'relationships', data: links }),
      run_report: (args) => ({ response: 'ran', data: ran({ report: args.report }) }),
    });
    navigation.show({ screen: 'reports', table: 'sales' });
  });

  function found<T extends Element>(page: ParentNode, selector: string): T {
    const element = page.querySelector<T>(selector);
    if (!element) throw new Error(`nothing matches ${selector}`);
    return element;
  }

  async function open(kind: 'list' | 'crosstab') {
    const view = render(ReportsScreen);
    await vi.waitFor(() => expect(reports.table).not.toBeNull());
    reports.create('Sales', kind);
    // The cases below start from Region down the side and Amount across the top.
    if (kind === 'crosstab')
      reports.change((r) =>
        r.layout.layout === 'crosstab' ? { ...r, layout: { ...r.layout, down: 'region', across: 'amount', cell: { ...r.layout.cell, field: 'region' } } } : r,
      );
    await vi.waitFor(() => expect(view.container.querySelector(kind === 'list' ? '[data-list-settings]' : '[data-crosstab-settings]')).not.toBeNull());
    return view.container;
  }

  it('adds a column read through a relationship from its group', async () => {
    const page = await open('list');
    const add = page.querySelector<HTMLSelectElement>('[data-add-column]')!;
    await vi.waitFor(() => expect(add.querySelector('optgroup[label="Buyer → Customers"]')).not.toBeNull());
    expect([...add.querySelectorAll('optgroup')].map((g) => g.label)).toEqual(['Buyer → Customers', 'Account → Customers']);
    const city = [...add.querySelectorAll<HTMLOptionElement>('optgroup[label="Buyer → Customers"] option')].find((o) => o.textContent === 'City')!;
    await fireEvent.change(add, { target: { value: city.value } });
    const layout = reports.report!.layout;
    expect(layout.layout === 'list' && layout.columns.at(-1)).toEqual({ via: 'Buyer', field: 'city', heading: null, width: 2 });
    // Its heading box offers "Buyer: City", and City is no longer offered through Buyer.
    expect(page.querySelector<HTMLInputElement>('[data-column="city"] input')?.placeholder).toBe('Buyer: City');
    expect([...add.querySelectorAll('optgroup[label="Buyer → Customers"] option')].map((o) => o.textContent)).toEqual(['Name']);
  });

  it('keeps the focus where the pressed level button stood', async () => {
    const page = await open('crosstab');
    const down = () => page.querySelector<HTMLElement>('[data-side="down"]')!;
    const addDown = down().querySelector<HTMLSelectElement>('[data-control="add"]')!;
    await fireEvent.change(addDown, { target: { value: 'day' } });
    await vi.waitFor(() => expect(document.activeElement).toBe(down().querySelector('[data-row="1"] [data-control="field"]')));
    // Removing the inner level: the add list stands there now.
    down().querySelector<HTMLButtonElement>('[data-row="1"] [data-control="remove"]')!.click();
    await vi.waitFor(() => expect(document.activeElement).toBe(down().querySelector('[data-control="add"]')));
    await fireEvent.change(down().querySelector<HTMLSelectElement>('[data-control="add"]')!, { target: { value: 'customer' } });
    // Moving the inner level out: the row's "outer" button stays where it was, and keeps the focus.
    const outer = down().querySelector<HTMLButtonElement>('[data-row="1"] [data-control="outer"]')!;
    outer.focus();
    outer.click();
    await vi.waitFor(() => expect(reports.report!.layout).toMatchObject({ down: 'customer', down_inner: ['region'] }));
    expect(document.activeElement).toBe(down().querySelector('[data-row="1"] [data-control="outer"]'));
    // Removing the outer level leaves one: its remove button is off, its field list takes the focus.
    down().querySelector<HTMLButtonElement>('[data-row="0"] [data-control="remove"]')!.click();
    await vi.waitFor(() => expect(document.activeElement).toBe(down().querySelector('[data-row="0"] [data-control="field"]')));
  });

  it('shows the default wordings as placeholders of the heading boxes', async () => {
    const page = await open('crosstab');
    await fireEvent.click(screen.getByRole('button', { name: t('reports.addTotal') }));
    const headings = [...page.querySelectorAll<HTMLInputElement>('[data-total-heading]')];
    expect(headings.map((h) => h.placeholder)).toEqual(['Count of Region', 'Count of Region']);
    expect([...page.querySelectorAll('[data-total-number]')].map((n) => n.textContent)).toEqual(['1.', '2.']);
    expect(page.querySelector('[data-average-heading]')).toBeNull();
    reports.change(edits.addLevel('across', 'day'));
    reports.change((r) => (r.layout.layout === 'crosstab' ? { ...r, layout: { ...r.layout, row_totals: 'both' } } : r));
    const average = await vi.waitFor(() => found<HTMLInputElement>(page, '[data-average-heading]'));
    expect(average.placeholder).toBe('Average per Amount · Day');
    await fireEvent.change(average, { target: { value: 'Mean' } });
    expect(reports.report!.layout).toMatchObject({ average_label: 'Mean' });
  });

  it('gives a date question its entry pattern and a calendar, opened with Alt+Down, but not for "contains"', async () => {
    const page = await open('list');
    await fireEvent.click(screen.getByRole('button', { name: t('reports.addQuestion') }));
    reports.change(edits.setParameter(0, { field: 'day', ask: 'From', test: 'at_least' }));
    const box = await vi.waitFor(() => found<HTMLInputElement>(page, '[data-question="0"] [data-answer] input'));
    expect(box.getAttribute('placeholder')).not.toBe(t('reports.answerPlaceholder'));
    expect(page.querySelector('[data-question="0"] [data-calendar-button]')).not.toBeNull();
    await fireEvent.keyDown(box, { key: 'ArrowDown', altKey: true });
    await vi.waitFor(() => expect(page.querySelector('[data-question="0"] [data-calendar-button]')?.getAttribute('aria-expanded')).toBe('true'));
    // "contains" reads the answer as text: the pattern stays, the calendar goes.
    const pattern = box.placeholder;
    reports.change(edits.setParameter(0, { test: 'contains' }));
    await vi.waitFor(() => expect(page.querySelector('[data-question="0"] [data-calendar-button]')).toBeNull());
    expect(page.querySelector<HTMLInputElement>('[data-question="0"] input[data-answer]')?.placeholder).toBe(pattern);
    reports.change(edits.setParameter(0, { field: 'region', test: 'is' }));
    await vi.waitFor(() =>
      expect(page.querySelector<HTMLInputElement>('[data-question="0"] input[data-answer]')?.placeholder).toBe('Leave blank for everything'),
    );
  });
});
