import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import { describe, expect, it } from 'vitest';
import type { Command } from '../../../wire/protocol';
import { navigation } from '../../../app/window/navigation.svelte';
import DataGrid from './DataGrid.svelte';
import { grid } from '../store/grid.svelte';
import { columnWidths } from './columnWidths.svelte';
import { gridsList } from '../../../app/designs/gridsList.svelte';
import { people, engine, openMore, tidyAroundEachTest } from './dataGridTestKit';

tidyAroundEachTest();

describe("the data grid showing a grid of the person's own design", () => {
  const times = { created_at: '', updated_at: '' };
  const form = { name: 'Card', table: 'people', width: 40, items: [], when_opened: null, when_new: null };

  /** The grid "Wide" keeps Town at 300 pixels; `refuse` makes keeping widths fail. */
  function designs(refuse = false): Command[] {
    let kept = [{ field: 'town', width: 300 }];
    return engine({
      list_grids: () => ({ response: 'grids', data: [{ grid: { name: 'Wide', columns: kept }, ...times }] }),
      list_forms: () => ({ response: 'forms', data: [{ form, ...times }] }),
      save_grid: (args) => {
        if (refuse) throw { error: 'invalid', data: { message: 'Only designers may change grids.' } };
        kept = (args.grid.columns ?? []).map((c) => ({ field: c.field, width: c.width ?? 0 }));
        return { response: 'grid', data: { name: args.grid.name, columns: kept } };
      },
    });
  }

  async function shownWide(refuse = false): Promise<Command[]> {
    const sent = designs(refuse);
    navigation.openTable('people', null, 'Wide');
    await grid.open('people');
    render(DataGrid, { database: 'shop' });
    await screen.findAllByRole('button', { name: 'Town: Aix' });
    return sent;
  }

  const heading = () => screen.getByRole('columnheader', { name: /Town/ });

  it('draws a column as wide as the grid keeps it, unless this computer keeps its own width for that grid', async () => {
    await shownWide();
    await waitFor(() => expect(heading().style.width).toBe('300px'));
    expect(screen.queryByRole('group', { name: 'You changed the column widths on this computer only.' })).toBeNull();
    await fireEvent.keyDown(within(heading()).getByRole('button', { name: /^Town/ }), { key: 'ArrowRight', shiftKey: true });
    await waitFor(() => expect(heading().style.width).toBe('316px'));
    expect(JSON.parse(localStorage.getItem('velk.columnWidths.shop.people.grid.wide') ?? '{}')).toEqual({ town: 316 });
    expect(localStorage.getItem('velk.columnWidths.shop.people')).toBeNull();
    await openMore();
    expect(screen.getByRole('button', { name: 'Reset column widths' })).toHaveAttribute(
      'title',
      expect.stringContaining('the width this grid keeps for everybody'),
    );
  });

  it('keeps the widths of this computer in the grid for everybody, then forgets them here', async () => {
    const sent = await shownWide();
    columnWidths.set('town', 420);
    const bar = await screen.findByRole('group', { name: 'You changed the column widths on this computer only.' });
    await fireEvent.click(within(bar).getByRole('button', { name: 'Keep these widths for everybody' }));
    const kept = await screen.findByText('The column widths are kept in “Wide” for everybody.');
    expect(sent.filter((c) => c.command === 'save_grid').map((c) => c.args)).toEqual([
      { table: 'people', grid: { name: 'Wide', columns: [{ field: 'town', width: 420 }] }, rename_from: 'Wide' },
    ]);
    expect(columnWidths.widths).toEqual({});
    await waitFor(() => expect(document.activeElement).toBe(kept));
    await waitFor(() => expect(heading().style.width).toBe('420px'));
  });

  it('keeps saying the widths were kept when the news of the save reads the grid list again', async () => {
    await shownWide();
    columnWidths.set('town', 420);
    await fireEvent.click(await screen.findByRole('button', { name: 'Keep these widths for everybody' }));
    await screen.findByText('The column widths are kept in “Wide” for everybody.');
    await gridsList.reloadAll('after the save');
    await waitFor(() => expect(heading().style.width).toBe('420px'));
    expect(screen.getByText('The column widths are kept in “Wide” for everybody.')).toBeInTheDocument();
  });

  it('says why the widths could not be kept, and keeps them on this computer', async () => {
    await shownWide(true);
    columnWidths.set('town', 420);
    await fireEvent.click(await screen.findByRole('button', { name: 'Keep these widths for everybody' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Only designers may change grids.');
    expect(columnWidths.widths).toEqual({ town: 420 });
  });

  it('lists the grids and forms of the table under Shown as, and opens the one chosen', async () => {
    await shownWide();
    const list = screen.getByRole('combobox', { name: /Shown as/ });
    await waitFor(() => expect(within(list).getByRole('option', { name: 'Card' })).toBeInTheDocument());
    expect(
      within(list)
        .getAllByRole('group')
        .map((g) => g.getAttribute('label')),
    ).toEqual(['Grids', 'Forms']);
    expect(
      within(list)
        .getAllByRole('option')
        .map((o) => o.textContent),
    ).toEqual(['The grid', 'One record at a time', 'Wide', 'Card']);
    await fireEvent.change(list, { target: { value: within(list).getByRole('option', { name: 'Card' }).getAttribute('value') } });
    expect(navigation.view).toMatchObject({ screen: 'table', table: 'people', form: 'Card' });
    await fireEvent.change(screen.getByRole('combobox', { name: /Shown as/ }), { target: { value: '' } });
    expect(navigation.view).toEqual({ screen: 'table', table: 'people', form: null });
  });
});
