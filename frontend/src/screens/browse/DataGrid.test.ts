import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { provideHost } from '../../engine/client';
import { clearAdapters, install } from '../../app/adapters';
import type { Command, Response, Value } from '../../engine/protocol';
import { schema } from '../../app/schema.svelte';
import { navigation } from '../../app/navigation.svelte';
import DataGrid from './DataGrid.svelte';
import { grid } from './grid.svelte';
import { choices } from './choices.svelte';
import { columnWidths } from './columnWidths.svelte';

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

/** A fake engine holding two people (none found when asked with a find); every request is kept. */
function engine(): Command[] {
  const sent: Command[] = [];
  const answers: Record<string, (args: Record<string, unknown>) => Response> = {
    describe_table: () => ({ response: 'table', data: people }),
    query_rows: (args) => {
      const ids = args.find ? [] : [1, 2];
      return {
        response: 'rows',
        data: {
          columns: ['town'],
          rows: ids.map((id) => ({ id, version: 1, values: [text('Aix')], audit: {} })),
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
  };
  provideHost({
    execute: async (c) => {
      sent.push(c);
      const answer = answers[c.command];
      if (!answer) throw { error: 'internal', data: { message: `no fake for ${c.command}` } };
      return answer(c.args ?? {});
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
  columnWidths.reset();
  grid.forget();
  choices.forget();
  schema.reset();
  navigation.reset();
  provideHost(null);
  clearAdapters();
});

describe('the data grid', () => {
  it('offers a choice list kept in another table in its cells, read once per opening', async () => {
    const sent = engine();
    navigation.openTable('people');
    await grid.open('people');
    render(DataGrid, { database: 'shop' });
    const cells = await screen.findAllByRole('button', { name: 'Town: Aix' });
    // Reading the table's definition has read its lists once already; the opening reads again, once.
    const reads = () => sent.filter((c) => c.command === 'list_choices').map((c) => c.args);
    const before = reads().length;
    await fireEvent.click(cells[0]!);
    expect(await screen.findByRole('option', { name: 'Bonn' })).toBeInTheDocument();
    expect(reads().slice(before)).toEqual([{ table: 'people', field: 'town' }]);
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

  it('opens the table in the schema designer, and resets stored widths only while some are stored', async () => {
    engine();
    navigation.openTable('people');
    await grid.open('people');
    render(DataGrid, { database: 'shop' });
    await screen.findAllByRole('button', { name: 'Town: Aix' });
    expect(screen.queryByRole('button', { name: 'Reset column widths' })).toBeNull();
    columnWidths.set('town', 200);
    await fireEvent.click(await screen.findByRole('button', { name: 'Reset column widths' }));
    expect(columnWidths.widths).toEqual({});
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Reset column widths' })).toBeNull());
    await fireEvent.click(screen.getByRole('button', { name: 'Change fields' }));
    expect(navigation.view).toMatchObject({ screen: 'schema', table: 'people' });
  });

  it('offers to change a find that found nothing', async () => {
    engine();
    navigation.openTable('people');
    await grid.show('people', { requests: [] }, null);
    render(DataGrid, { database: 'shop' });
    await fireEvent.click(await screen.findByRole('button', { name: 'Change the find' }));
    expect(navigation.view).toMatchObject({ screen: 'find', table: 'people' });
  });

  it('exports the found records with Ctrl+E and says how many went', async () => {
    const sent = engine();
    install('exportFiles', { choose: async (name: string) => `/home/ann/${name}`, write: async () => undefined });
    navigation.openTable('people');
    await grid.open('people');
    render(DataGrid, { database: 'shop' });
    await screen.findAllByRole('button', { name: 'Town: Aix' });
    await fireEvent.keyDown(window, { key: 'e', ctrlKey: true });
    expect(await screen.findByText('Exported 2 records')).toBeInTheDocument();
    expect(sent.find((c) => c.command === 'export_csv')?.args).toMatchObject({ table: 'people', path: '/home/ann/People.csv' });
  });
});

describe('the data grid scrolling', () => {
  const total = 10_000;
  /** A fake engine of `total` people; a read of a page in `held` waits until `release` is called. */
  function many(held: Set<number>): { release: () => void } {
    let release: () => void = () => {};
    const gate = new Promise<void>((r) => (release = r));
    provideHost({
      execute: async (c) => {
        if (c.command === 'describe_table') return { response: 'table', data: people };
        const offset = (c.args?.offset as number) ?? 0;
        if (held.has(offset)) await gate;
        const rows = Array.from({ length: Math.min(50, total - offset) }, (_, k) => ({ id: offset + k + 1, version: 1, values: [text(`Town ${offset + k + 1}`)], audit: {} }));
        return { response: 'rows', data: { columns: ['town'], rows, offset, total, table_total: total } };
      },
    });
    return { release: () => release() };
  }

  /** Scrolls the sheet so that `row` is at the top, as the browser would, and waits for the frame after. */
  async function scrollTo(row: number): Promise<void> {
    const sheet = document.querySelector<HTMLElement>('[data-grid-sheet]')!;
    Object.defineProperty(sheet, 'scrollTop', { value: row * 32, configurable: true, writable: true });
    await fireEvent.scroll(sheet);
    await new Promise((r) => requestAnimationFrame(r));
    await new Promise((r) => requestAnimationFrame(r));
  }

  // A browser runs the promises settled by one animation frame callback before the next callback; the test
  // document runs the frame's callbacks back to back, so each is given a turn of its own here.
  beforeEach(() => {
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => setTimeout(() => callback(performance.now()), 0));
    vi.stubGlobal('cancelAnimationFrame', (handle: number) => clearTimeout(handle));
  });
  afterEach(() => vi.unstubAllGlobals());

  const waitingRows = () => [...document.querySelectorAll('[data-grid-sheet] [role=row] > .invisible')].length;
  const shownTown = (index: number) => document.querySelector(`[data-grid-sheet] [role=row][aria-rowindex="${index + 2}"] [role=gridcell]:last-child button`)?.getAttribute('aria-label');

  it.each([
    ['answered at once, fills the rows in one go without the wait', new Set<number>(), 0],
    ['late, shows the wait until the page comes', new Set([5000]), 1],
  ])('a page %s, and the counts follow', async (_, held, waits) => {
    const { release } = many(held);
    navigation.openTable('people');
    await grid.open('people');
    render(DataGrid, { database: 'shop' });
    await screen.findAllByRole('button', { name: 'Town: Town 1' });
    // Every row that ever showed the wait while the sheet moved.
    let waited = 0;
    const watch = new MutationObserver(() => (waited = Math.max(waited, waitingRows())));
    watch.observe(document.body, { subtree: true, attributes: true, attributeFilter: ['class'], childList: true });
    await scrollTo(5010);
    expect(waited > 0).toBe(waits > 0);
    release();
    await waitFor(() => expect(shownTown(5010)).toBe('Town: Town 5011'));
    expect(waitingRows()).toBe(0);
    watch.disconnect();
    // The counts follow the row at the top once its page is in, however late.
    expect(await screen.findByText('5,001–5,050 of 10,000 records')).toBeInTheDocument();
  });
});
