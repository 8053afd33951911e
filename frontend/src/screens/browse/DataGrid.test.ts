import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { provideHost } from '../../engine/client';
import type { Command, Response, Value } from '../../engine/protocol';
import { schema } from '../../app/schema.svelte';
import { navigation } from '../../app/navigation.svelte';
import DataGrid from './DataGrid.svelte';
import { grid } from './grid.svelte';
import { choices } from './choices.svelte';

const text = (value: string): Value => ({ type: 'text', value });

const people = {
  ident: 'people',
  display_name: 'People',
  fields: [
    {
      ident: 'town',
      display_name: 'Town',
      field_type: { kind: 'text' },
      rules: [{ rule: 'one_of', values: [text('Typed')], from: { table: 'towns' } }],
    },
  ],
};

/** A fake engine holding two people; every request is kept. */
function engine(): Command[] {
  const sent: Command[] = [];
  const answers: Record<string, () => Response> = {
    describe_table: () => ({ response: 'table', data: people }),
    query_rows: () => ({
      response: 'rows',
      data: {
        columns: ['town'],
        rows: [1, 2].map((id) => ({ id, version: 1, values: [text('Aix')], audit: {} })),
        offset: 0,
        total: 2,
        table_total: 2,
      },
    }),
    list_choices: () => ({ response: 'choices', data: [text('Aix'), text('Bonn')] }),
    lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
    unlock_record: () => ({ response: 'done' }),
  };
  provideHost({
    execute: async (c) => {
      sent.push(c);
      const answer = answers[c.command];
      if (!answer) throw { error: 'internal', data: { message: `no fake for ${c.command}` } };
      return answer();
    },
  });
  return sent;
}

beforeAll(() => {
  // The sheet measures itself; the test's document has no layout to measure.
  globalThis.ResizeObserver ??= class {
    observe(): void {}
    disconnect(): void {}
    unobserve(): void {}
  } as unknown as typeof ResizeObserver;
});

afterEach(() => {
  grid.forget();
  choices.forget();
  schema.reset();
  navigation.reset();
  provideHost(null);
});

describe('the data grid', () => {
  it('offers a choice list kept in another table in its cells, read once per opening', async () => {
    const sent = engine();
    navigation.openTable('people');
    await grid.open('people');
    render(DataGrid, { database: 'shop' });
    const cells = await screen.findAllByRole('button', { name: 'Town: Aix' });
    await fireEvent.click(cells[0]!);
    expect(await screen.findByRole('option', { name: 'Bonn' })).toBeInTheDocument();
    expect(sent.filter((c) => c.command === 'list_choices').map((c) => c.args)).toEqual([{ table: 'people', field: 'town' }]);
  });

  it('switches to preview with Ctrl+P', async () => {
    engine();
    navigation.openTable('people');
    await grid.open('people');
    render(DataGrid, { database: 'shop' });
    await fireEvent.keyDown(window, { key: 'p', ctrlKey: true });
    await waitFor(() => expect(navigation.view.screen).toBe('preview'));
    expect(navigation.view.table).toBe('people');
  });
});
