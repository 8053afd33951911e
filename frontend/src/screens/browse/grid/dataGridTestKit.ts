// What the data grid's tests share: a table of people with a town, a fake engine holding two of
// them, ways to draw the grid, and the tidying after each test.
import { fireEvent, render, screen } from '@testing-library/svelte';
import { fakeHost, resetHost, type Answers } from '../../../testing/fakeHost';
import { afterEach, beforeAll } from 'vitest';
import type { Command, Value } from '../../../wire/protocol';
import { schema } from '../../../app/schema.svelte';
import { navigation } from '../../../app/window/navigation.svelte';
import DataGrid from './DataGrid.svelte';
import { grid } from '../store/grid.svelte';
import { choices } from '../cells/choices.svelte';
import { columnWidths } from './columnWidths.svelte';
import { links } from '../../links/links.svelte';
import { app } from '../../../app/appStore.svelte';
import { styles } from '../../forms/styles.svelte';
import { messages } from '../../messages/messages.svelte';
import { audit, tableDef, type FieldGiven } from '../../../testing/records';
import { keysAhead } from './keysAhead';

export const text = (value: string): Value => ({ type: 'text', value });

export const people = tableDef({
  ident: 'people',
  display_name: 'People',
  fields: [
    {
      ident: 'town',
      display_name: 'Town',
      field_type: { kind: 'text' },
      rules: [{ rule: 'one_of', values: [text('Typed')], from: { table: 'towns', field: 'name', when: null, order_by: null, only: false } }],
    },
  ],
});

/** A fake engine holding two people (none found when asked with a find); every request is kept. */
export function engine(extra: Answers = {}): Command[] {
  const answers: Answers = {
    describe_table: () => ({ response: 'table', data: people }),
    query_rows: (args) => {
      const ids = args.find ? [] : [1, 2];
      return {
        response: 'rows',
        data: {
          columns: ['town'],
          rows: ids.map((id) => ({ id, version: 1, values: [text('Aix')], audit: audit({}) })),
          offset: 0,
          total: ids.length,
          table_total: 2,
        },
      };
    },
    export_csv: () => ({ response: 'exported', data: { records: 2 } }),
    list_choices: () => ({ response: 'choices', data: [text('Aix'), text('Bonn')] }),
    lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
    unlock_record: () => ({ response: 'done' }),
    ...extra,
  };
  const { sent } = fakeHost(answers);
  return sent;
}

/** The grid showing a table of one field, with one record (ids 1, 2, …) per value. */
export async function shownWithOneField(field: FieldGiven, values: Value[]): Promise<void> {
  const ident = field.ident;
  engine({
    describe_table: () => ({ response: 'table', data: tableDef({ ident: 'people', display_name: 'People', fields: [field] }) }),
    query_rows: () => ({
      response: 'rows',
      data: {
        columns: [ident],
        rows: values.map((v, i) => ({ id: i + 1, version: 1, values: [v], audit: audit({}) })),
        offset: 0,
        total: values.length,
        table_total: values.length,
      },
    }),
  });
  navigation.openTable('people');
  await grid.open('people');
  render(DataGrid, { database: 'shop' });
}

/** The grid showing the two people of the fake engine, drawn. */
export async function shownPeople(): Promise<void> {
  engine();
  navigation.openTable('people');
  await grid.open('people');
  render(DataGrid, { database: 'shop' });
  await screen.findAllByRole('button', { name: 'Town: Aix' });
}

export async function openMore(): Promise<HTMLElement> {
  await fireEvent.click(screen.getByRole('button', { name: /^More/ }));
  return screen.findByRole('group', { name: 'More' });
}

/** The sheet gets a stand-in for measuring itself; every store the grid touches is put back after each test. */
export function tidyAroundEachTest(): void {
  beforeAll(() => {
    // The sheet measures itself; the test's document has no layout to measure.
    globalThis.ResizeObserver ??= class {
      observe(): void {}
      disconnect(): void {}
      unobserve(): void {}
    } as unknown as typeof ResizeObserver;
  });

  afterEach(() => {
    keysAhead.forget();
    grid.place.formShown = false;
    app.report = null;
    styles.forget();
    messages.forget();
    links.forget();
    columnWidths.reset();
    grid.forget();
    choices.forget();
    schema.reset();
    navigation.reset();
    resetHost();
  });
}
