import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import { giveServices } from '../../../testing/fakeHost';
import { describe, expect, it, vi } from 'vitest';
import type { SavedStyle } from '../../../wire/generated/commands';
import { schema } from '../../../app/schema.svelte';
import { navigation } from '../../../app/window/navigation.svelte';
import DataGrid from './DataGrid.svelte';
import { grid } from '../store/grid.svelte';
import { columnWidths } from './columnWidths.svelte';
import { links } from '../../links/links.svelte';
import { findAgain } from '../../../app/findAgain.svelte';
import { app } from '../../../app/appStore.svelte';
import { styles } from '../../forms/styles.svelte';
import { messages } from '../../messages/messages.svelte';
import { audit, tableDef } from '../../../testing/records';
import { focusQuietly } from '../../../ui/focus';
import { stopAfter } from '../../../ui/tabOrder';
import { text, people, engine, shownWithOneField, shownPeople, openMore, tidyAroundEachTest } from './dataGridTestKit';

tidyAroundEachTest();

describe('the data grid', () => {
  it('says in each note of somebody else editing which record it is, and tells of a refused change once', async () => {
    await shownPeople();
    grid.marks.markBusy(1, 'Ann Archer');
    grid.marks.markBusy(2, 'Ben Booker');
    await screen.findByText('Ann Archer is editing record 1.');
    expect(screen.getByText('Ben Booker is editing record 2.')).toBeInTheDocument();
    grid.session.lockedBy = { 2: 'Ben Booker' };
    await screen.findByText('Ben Booker is editing record 2 — your change to it was not kept. Try again when they have finished.');
    expect(screen.queryByText('Ben Booker is editing record 2.')).toBeNull();
    grid.marks.markFreed(1);
    await waitFor(() => expect(screen.queryByText('Ann Archer is editing record 1.')).toBeNull());
  });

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

  it('opens a cell where it is clicked, and keeps an editor whose text cannot be read when another cell is clicked', async () => {
    await shownWithOneField({ ident: 'age', display_name: 'Age', field_type: { kind: 'integer' } }, [
      { type: 'integer', value: 10 },
      { type: 'integer', value: 20 },
    ]);
    await fireEvent.click(await screen.findByRole('button', { name: 'Age: 10' }));
    const box = await screen.findByRole('textbox', { name: 'Age' });
    await fireEvent.input(box, { target: { value: 'ten' } });
    await fireEvent.blur(box);
    await fireEvent.click(screen.getByRole('button', { name: 'Age: 20' }));
    expect(screen.getAllByRole('textbox')).toEqual([box]);
    expect(box).toHaveValue('ten');
    expect(document.activeElement).toBe(box);
    // Once it reads, the typed value is kept and the other cell opens in its place.
    await fireEvent.input(box, { target: { value: '12' } });
    await fireEvent.blur(box);
    await fireEvent.click(screen.getByRole('button', { name: 'Age: 20' }));
    expect(await screen.findByRole('textbox', { name: 'Age' })).toHaveValue('20');
    expect(grid.session.isChanged(1, 'age')).toBe(true);
    expect(screen.getByRole('button', { name: 'Age: 12' })).toBeInTheDocument();
  });

  it.each(['Tab', 'Enter'])('keeps a text refused at %s with the focus and selected, so the next keys replace it', async (key) => {
    await shownWithOneField({ ident: 'age', display_name: 'Age', field_type: { kind: 'integer' } }, [{ type: 'integer', value: 10 }]);
    await fireEvent.click(await screen.findByRole('button', { name: 'Age: 10' }));
    const box = (await screen.findByRole('textbox', { name: 'Age' })) as HTMLInputElement;
    await fireEvent.input(box, { target: { value: 'ten' } });
    box.setSelectionRange(3, 3);
    await fireEvent.keyDown(box, { key });
    expect(document.activeElement).toBe(box);
    expect([box.selectionStart, box.selectionEnd]).toEqual([0, 3]);
    expect(box).toHaveAttribute('aria-invalid', 'true');
  });

  it('does not open a cell again when the grid is drawn afresh', async () => {
    await shownWithOneField({ ident: 'age', display_name: 'Age', field_type: { kind: 'integer' } }, [{ type: 'integer', value: 10 }]);
    await fireEvent.click(await screen.findByRole('button', { name: 'Age: 10' }));
    await fireEvent.keyDown(await screen.findByRole('textbox', { name: 'Age' }), { key: 'Escape' });
    expect(screen.queryByRole('textbox')).toBeNull();
    await grid.open('people');
    await screen.findByRole('button', { name: 'Age: 10' });
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  it("follows the link of a drawn cell's value, and tells why it could not be opened", async () => {
    const openLink = vi.fn(async () => {
      throw new Error('No program opens this address');
    });
    giveServices({ linkOpener: { open: openLink, openLink } });
    await shownWithOneField({ ident: 'site', display_name: 'Site', field_type: { kind: 'text' } }, [text('https://example.org/a')]);
    await fireEvent.click(await screen.findByRole('button', { name: 'Open link' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('No program opens this address');
    expect(openLink).toHaveBeenCalledWith('https://example.org/a');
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
    await shownPeople();
    await openMore();
    expect(screen.queryByRole('button', { name: 'Reset column widths' })).toBeNull();
    columnWidths.set('town', 200);
    await fireEvent.click(await screen.findByRole('button', { name: 'Reset column widths' }));
    expect(columnWidths.widths).toEqual({});
    await openMore();
    expect(screen.queryByRole('button', { name: 'Reset column widths' })).toBeNull();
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
    giveServices({ exportFiles: { choose: async (name: string) => `/home/ann/${name}`, write: async () => undefined } });
    navigation.openTable('people');
    await grid.open('people');
    render(DataGrid, { database: 'shop' });
    await screen.findAllByRole('button', { name: 'Town: Aix' });
    await fireEvent.keyDown(window, { key: 'e', ctrlKey: true });
    expect(await screen.findByText('Exported 2 records')).toBeInTheDocument();
    expect(sent.find((c) => c.command === 'export_csv')?.args).toMatchObject({ table: 'people', path: '/home/ann/People.csv' });
  });

  it('holds the further actions in the More menu, which Esc closes with the focus back on its button', async () => {
    await shownPeople();
    const menu = await openMore();
    const names = [...menu.querySelectorAll('button')].map((b) => b.textContent?.trim()).filter((n) => n !== '?');
    expect(names).toEqual(['Refresh', 'Export…', 'Change fields', 'Copy link to this table', 'Full screen']);
    expect(menu.querySelector('button')).toHaveFocus();
    await fireEvent.keyDown(menu.querySelector('button')!, { key: 'Escape' });
    expect(screen.queryByRole('group', { name: 'More' })).toBeNull();
    expect(screen.getByRole('button', { name: /^More/ })).toHaveFocus();
    await openMore();
    await fireEvent.pointerDown(screen.getByRole('heading', { level: 1 }));
    expect(screen.queryByRole('group', { name: 'More' })).toBeNull();
  });

  it('offers to keep e-mail messages for the table when the person may set them up, opening the set-up from Browse', async () => {
    engine({
      list_message_tables: () => ({ response: 'message_tables', data: { tables: [], may_set_up: true, adoptable: [] } }),
      list_relationships: () => ({ response: 'relationships', data: [] }),
    });
    navigation.openTable('people');
    await grid.open('people');
    render(DataGrid, { database: 'shop' });
    await screen.findAllByRole('button', { name: 'Town: Aix' });
    const menu = await openMore();
    const keep = await within(menu).findByRole('button', { name: 'Keep e-mail messages…' });
    const names = [...menu.querySelectorAll('button')].map((b) => b.textContent?.trim()).filter((n) => n !== '?');
    expect(names.slice(0, 4)).toEqual(['Refresh', 'Export…', 'Change fields', 'Keep e-mail messages…']);
    await fireEvent.click(keep);
    expect([messages.settingUp, messages.setupFrom]).toEqual(['people', 'browse']);
  });

  it('closes only the top-most thing on Esc: the menu, or a cell’s list, and never the offer to put a record back', async () => {
    await shownPeople();
    grid.session.offerUndo('people', [2]);
    const offer = await screen.findByText('1 record deleted.');
    const menu = await openMore();
    await fireEvent.keyDown(menu.querySelector('button')!, { key: 'Escape' });
    expect(screen.queryByRole('group', { name: 'More' })).toBeNull();
    expect(offer).toBeInTheDocument();
    // A further Esc has nothing left to close on the screen.
    await fireEvent.keyDown(screen.getByRole('button', { name: /^More/ }), { key: 'Escape' });
    expect(offer).toBeInTheDocument();
    await fireEvent.click(screen.getAllByRole('button', { name: 'Town: Aix' })[0]!);
    const box = await screen.findByRole('combobox', { name: 'Town' });
    await screen.findByRole('option', { name: 'Bonn' });
    await fireEvent.keyDown(box, { key: 'Escape' });
    expect(screen.queryByRole('option', { name: 'Bonn' })).toBeNull();
    expect(box).toBeInTheDocument();
    await fireEvent.keyDown(box, { key: 'Escape' });
    expect(screen.queryByRole('combobox', { name: 'Town' })).toBeNull();
    expect(offer).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Undo' })).toBeEnabled();
  });

  it('opens the cell the person moves onto with Tab, and keeps what is typed on a cell the page put the focus on', async () => {
    await shownWithOneField({ ident: 'town', display_name: 'Town', field_type: { kind: 'text' } }, [text('Oslo'), text('Rome')]);
    // The grid came with nothing focused, so it put the focus on its first cell quietly; that opens nothing.
    const first = await screen.findByRole('button', { name: 'Town: Oslo' });
    await waitFor(() => expect(first).toHaveFocus());
    expect(screen.queryByRole('textbox')).toBeNull();
    first.blur();
    // Tab gives the next cell's face the focus.
    first.focus();
    const box = await screen.findByRole('textbox', { name: 'Town' });
    await waitFor(() => expect(box).toHaveFocus());
    await fireEvent.keyDown(box, { key: 'Escape' });
    expect(screen.queryByRole('textbox')).toBeNull();
    // A face with the focus the page gave it back opens on a letter, which becomes the text.
    await fireEvent.keyDown(screen.getByRole('button', { name: 'Town: Rome' }), { key: 'B' });
    const typed = await screen.findByRole('textbox', { name: 'Town' });
    expect(typed).toHaveValue('B');
    await fireEvent.input(typed, { target: { value: 'Bergen' } });
    await fireEvent.keyDown(typed, { key: 'Enter' });
    expect(grid.session.isChanged(2, 'town')).toBe(true);
    expect(screen.getByRole('button', { name: 'Town: Bergen' })).toBeInTheDocument();
  });

  it('lists the macros on function keys, and leaves F5 to the macro that holds it', async () => {
    const sent = engine({
      list_macros: () => ({ response: 'macros', data: [{ macro: { name: 'Tidy', steps: [], key: 'F5' }, created_at: '', updated_at: '' }] }),
    });
    navigation.openTable('people');
    await grid.open('people');
    render(DataGrid, { database: 'shop' });
    await screen.findAllByRole('button', { name: 'Town: Aix' });
    const menu = await openMore();
    await waitFor(() => expect(menu).toHaveTextContent('Function keys'));
    expect(menu).toHaveTextContent('F5: Tidy');
    const reads = () => sent.filter((c) => c.command === 'query_rows').length;
    const before = reads();
    await fireEvent.keyDown(window, { key: 'F5' });
    await new Promise((r) => setTimeout(r, 5));
    expect(reads()).toBe(before);
    await fireEvent.keyDown(window, { key: 'r', ctrlKey: true });
    await waitFor(() => expect(reads()).toBe(before + 1));
  });

  it('copies a link to the table from the menu and says so, or says why not', async () => {
    await shownPeople();
    await openMore();
    await fireEvent.click(screen.getByRole('button', { name: 'Copy link to this table' }));
    // No database is open with an identity here, so there is no link to copy.
    const problem = await screen.findByText(/There is no link to copy yet/);
    await fireEvent.click(within(problem).getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByText(/There is no link to copy yet/)).toBeNull();
    links.copied = 'table';
    expect(await screen.findByText('Link copied')).toBeInTheDocument();
  });

  it('exports nothing from a grid that shows no fields, and says so', async () => {
    const sent = engine({
      query_rows: () => ({
        response: 'rows',
        data: { columns: [], rows: [{ id: 1, version: 1, values: [], audit: audit({}) }], offset: 0, total: 1, table_total: 1 },
      }),
    });
    giveServices({ exportFiles: { choose: async (name: string) => `/home/ann/${name}`, write: async () => undefined } });
    navigation.openTable('people');
    await grid.open('people');
    render(DataGrid, { database: 'shop' });
    await screen.findByRole('grid');
    await fireEvent.keyDown(window, { key: 'e', ctrlKey: true });
    expect(await screen.findByText('This grid shows no fields, so there is nothing to export.')).toBeInTheDocument();
    expect(sent.some((c) => c.command === 'export_csv')).toBe(false);
  });

  it('finds again only after a find on the table, through the find-again store', async () => {
    engine();
    // A database of its own, on whose tables nothing was found before.
    app.report = { database: '/find-again.vlk' } as typeof app.report;
    navigation.openTable('people');
    await grid.open('people');
    const { unmount } = render(DataGrid, { database: 'shop' });
    await screen.findAllByRole('button', { name: 'Town: Aix' });
    const button = screen.getByRole('button', { name: 'Find again' });
    expect(button).toBeDisabled();
    expect(button).toHaveAttribute('title', 'Nothing has been found on People yet in this window, so there is nothing to find again.');
    await fireEvent.keyDown(window, { key: 'F', ctrlKey: true, shiftKey: true });
    expect(
      await screen.findByText('Nothing has been found on People yet in this window, so there is nothing to find again.', { selector: 'span' }),
    ).toBeInTheDocument();
    expect(navigation.view.screen).toBe('table');
    unmount();
    findAgain.remember('people', { requests: [] }, null);
    render(DataGrid, { database: 'shop' });
    await screen.findAllByRole('button', { name: 'Town: Aix' });
    expect(screen.getByRole('button', { name: 'Find again' })).toBeEnabled();
    await fireEvent.keyDown(window, { key: 'f', ctrlKey: true, shiftKey: true });
    await waitFor(() => expect(navigation.view).toMatchObject({ screen: 'find', table: 'people' }));
  });

  it('allows no new record outside browse mode', async () => {
    await shownPeople();
    expect(screen.getByRole('button', { name: 'New record' })).toBeEnabled();
    navigation.show({ screen: 'preview', table: 'people' });
    await waitFor(() => expect(screen.getByRole('button', { name: 'New record' })).toBeDisabled());
    await fireEvent.keyDown(window, { key: 'n', ctrlKey: true });
    expect(grid.session.drafts).toHaveLength(0);
  });

  it('offers only what the rights and the fields’ locks allow: no new record, no delete, no typing in a read-only field', async () => {
    engine({
      describe_table: () => ({
        response: 'table',
        data: tableDef({
          ident: 'people',
          display_name: 'People',
          rights: { create: false, update: true, delete: false },
          fields: [
            { ident: 'town', display_name: 'Town', field_type: { kind: 'text' } },
            { ident: 'code', display_name: 'Code', field_type: { kind: 'text' }, read_only: true },
          ],
        }),
      }),
      query_rows: () => ({
        response: 'rows',
        data: {
          columns: ['town', 'code'],
          rows: [{ id: 1, version: 1, values: [text('Aix'), text('A1')], audit: audit({}) }],
          offset: 0,
          total: 1,
          table_total: 1,
        },
      }),
    });
    navigation.openTable('people');
    await grid.open('people');
    render(DataGrid, { database: 'shop' });
    await screen.findByRole('button', { name: 'Town: Aix' });
    expect(screen.queryByRole('button', { name: 'New record' })).toBeNull();
    await fireEvent.keyDown(window, { key: 'n', ctrlKey: true });
    expect(grid.session.drafts).toHaveLength(0);
    expect(screen.getByRole('button', { name: 'Delete this record' })).toBeDisabled();
    // The read-only value is shown, reached by the arrows only, and typing on it opens nothing.
    const code = screen.getByText('A1');
    expect(code.tagName).toBe('SPAN');
    expect(code).toHaveAttribute('tabindex', '-1');
    await fireEvent.keyDown(code, { key: 'x' });
    expect(document.querySelector('[data-grid-sheet] input')).toBeNull();
  });

  it('moves the focus between the cells with the arrows, without opening their editors', async () => {
    await shownPeople();
    const [first, second] = screen.getAllByRole('button', { name: 'Town: Aix' });
    // Selected as the page selects it, so that its editor stays closed.
    focusQuietly(first);
    await fireEvent.keyDown(first!, { key: 'ArrowDown' });
    await waitFor(() => expect(document.activeElement).toBe(second));
    expect(document.querySelector('[data-grid-sheet] input')).toBeNull();
    // At the last row Down stays, and the key does not scroll the sheet.
    const held = await fireEvent.keyDown(second!, { key: 'ArrowDown' });
    expect(held).toBe(false);
  });

  it('starts a record with Ctrl+N and publishes the unsaved bar’s height while it shows', async () => {
    await shownPeople();
    await fireEvent.keyDown(window, { key: 'n', ctrlKey: true });
    await waitFor(() => expect(grid.session.drafts).toHaveLength(1));
    await waitFor(() => expect(document.documentElement.style.getPropertyValue('--unsaved-bar')).toMatch(/px$/));
    await fireEvent.click(screen.getByRole('button', { name: 'Discard' }));
    await waitFor(() => expect(document.documentElement.style.getPropertyValue('--unsaved-bar')).toBe(''));
  });

  it('starts no record once it has gone, though Ctrl+N was pressed as it went', async () => {
    engine();
    navigation.openTable('people');
    await grid.open('people');
    const { unmount } = render(DataGrid, { database: 'shop' });
    await screen.findAllByRole('button', { name: 'Town: Aix' });
    void fireEvent.keyDown(window, { key: 'n', ctrlKey: true });
    unmount();
    // Long enough for the box being typed in to settle and the new record to be started, had it been.
    for (let frame = 0; frame < 10; frame++) await new Promise((done) => requestAnimationFrame(done));
    expect(grid.session.drafts).toHaveLength(0);
  });

  it.each([
    { shown: 'the grid', form: false },
    { shown: 'the form', form: true },
  ])('gives the keys typed straight after Ctrl+N to the new record’s first box on $shown, in order', async ({ form }) => {
    await shownPeople();
    if (form) await grid.place.showForm(true);
    await screen.findAllByRole('button', { name: 'Town: Aix' });
    // The keys come before the new box is there: they go to whatever has the focus then.
    void fireEvent.keyDown(window, { key: 'n', ctrlKey: true });
    for (const key of ['B', 'x', 'Backspace', 'o', 'n', 'n']) void fireEvent.keyDown(document.activeElement ?? document.body, { key });
    expect(grid.session.drafts).toHaveLength(0);
    await waitFor(() => expect(document.activeElement).toHaveValue('Bonn'));
    await fireEvent.keyDown(document.activeElement!, { key: 'Enter' });
    await waitFor(() => expect(grid.session.drafts.map((d) => d.values)).toEqual([{ town: text('Bonn') }]));
    // Once they are given, keys go where they are typed again.
    expect(grid.window.rows.map((r) => r.values)).toEqual([[text('Aix')], [text('Aix')]]);
  });

  it('finishes the box being typed in before a new record starts, and starts none while its text cannot be kept', async () => {
    await shownWithOneField({ ident: 'visits', display_name: 'Visits', field_type: { kind: 'integer' } }, [{ type: 'integer', value: 1 }]);
    await fireEvent.click(await screen.findByRole('button', { name: 'Visits: 1' }));
    const box = await screen.findByRole('textbox', { name: 'Visits' });
    await fireEvent.input(box, { target: { value: '12x' } });
    void fireEvent.keyDown(window, { key: 'n', ctrlKey: true });
    void fireEvent.keyDown(document.activeElement ?? document.body, { key: 'y' });
    await waitFor(() => expect(document.activeElement).toBe(box));
    expect(grid.session.drafts).toHaveLength(0);
    // What was typed meanwhile lands in the box the person is still in.
    await waitFor(() => expect(box).toHaveValue('12xy'));
    await fireEvent.input(box, { target: { value: '12' } });
    await fireEvent.keyDown(window, { key: 'n', ctrlKey: true });
    await waitFor(() => expect(grid.session.drafts).toHaveLength(1));
    expect(grid.session.pending[1]?.values).toEqual({ visits: { type: 'integer', value: 12 } });
  });

  it('gives the focus back to the cell it was on once Ctrl+S has saved, for the keys that go on from there', async () => {
    engine({ commit_edit: () => ({ response: 'committed', data: { inserted: [], updated: 1, deleted: 0 } }) });
    navigation.openTable('people');
    await grid.open('people');
    render(DataGrid, { database: 'shop' });
    const [, second] = await screen.findAllByRole('button', { name: 'Town: Aix' });
    await fireEvent.click(second!);
    const box = await screen.findByRole('combobox', { name: 'Town' });
    await fireEvent.input(box, { target: { value: 'Bonn' } });
    await fireEvent.keyDown(window, { key: 's', ctrlKey: true });
    await waitFor(() => expect(grid.session.dirty).toBe(false));
    await waitFor(() => expect(document.activeElement).toHaveAttribute('aria-label', 'Town: Aix'));
    expect(document.activeElement?.closest('[role=row]')).toHaveAttribute('aria-rowindex', '3');
    expect(document.querySelector('[data-grid-sheet] input')).toBeNull();
  });

  // Clara's save of the record lands while its cell is open here, before the first key.
  it.each([
    { meanwhile: 'the same field', theirs: ['Called [first]', 'Oslo'], version: 1, told: true },
    { meanwhile: 'another field', theirs: ['Called', 'Bergen'], version: 2, told: false },
  ])('a cell opened before somebody else saved $meanwhile is saved onto version $version', async ({ theirs, version, told }) => {
    const fields = [
      { ident: 'notes', display_name: 'Notes', field_type: { kind: 'text' as const } },
      { ident: 'town', display_name: 'Town', field_type: { kind: 'text' as const } },
    ];
    let stored = { id: 1, version: 1, values: [text('Called'), text('Oslo')], audit: audit({ updated_by: 'Ann' }) };
    const sent = engine({
      describe_table: () => ({ response: 'table', data: tableDef({ ident: 'people', display_name: 'People', fields }) }),
      query_rows: () => ({ response: 'rows', data: { columns: ['notes', 'town'], rows: [stored], offset: 0, total: 1, table_total: 1 } }),
      commit_edit: (a) => {
        const [edit] = a.edits as { version: number }[];
        if (edit!.version !== stored.version) return Promise.reject({ error: 'stale', data: { table: 'people', rows: [1] } });
        return { response: 'committed', data: { inserted: [], updated: 1, deleted: 0 } };
      },
    });
    navigation.openTable('people');
    await grid.open('people');
    render(DataGrid, { database: 'shop' });
    await fireEvent.click(await screen.findByRole('button', { name: 'Notes: Called' }));
    const box = await screen.findByRole('textbox', { name: 'Notes' });
    stored = { id: 1, version: 2, values: theirs.map(text), audit: audit({ updated_by: 'Clara Clerk' }) };
    await grid.paging.read();
    await fireEvent.input(box, { target: { value: 'Called [second]' } });
    await fireEvent.keyDown(box, { key: 'Enter' });
    await fireEvent.keyDown(window, { key: 's', ctrlKey: true });
    await waitFor(() => expect(sent.filter((c) => c.command === 'commit_edit')).toHaveLength(1));
    const [commit] = sent.filter((c) => c.command === 'commit_edit');
    expect(commit!.args).toMatchObject({ edits: [{ edit: 'update', id: 1, version, values: { notes: text('Called [second]') } }] });
    if (told) {
      await screen.findByText('1 record was changed by someone else');
      // Both answers side by side: the person's own, and the one saved meanwhile.
      expect(screen.getByRole('row', { name: /^Notes Called \[second\] Called \[first\]/ })).toBeInTheDocument();
    } else await waitFor(() => expect(grid.session.dirty).toBe(false));
  });

  it('puts Save before Discard for the key that leaves the last cell, so that Tab then Enter keeps the work', async () => {
    await shownPeople();
    const [, last] = screen.getAllByRole('button', { name: 'Town: Aix' });
    grid.edit(1, 'town', text('Bonn'));
    const save = await screen.findByRole('button', { name: 'Save changes' });
    expect(stopAfter(last!)).toBe(save);
    expect(stopAfter(save)).toBe(screen.getByRole('button', { name: 'Discard' }));
  });

  it('moves Tab from a row’s last cell to the next row’s first, and from the new row at the foot out of the sheet', async () => {
    await shownPeople();
    const [first] = screen.getAllByRole('button', { name: 'Town: Aix' });
    await fireEvent.click(first!);
    const box = await screen.findByRole('combobox', { name: 'Town' });
    await fireEvent.input(box, { target: { value: 'Bonn' } });
    await fireEvent.keyDown(box, { key: 'Tab' });
    // The first record's text is kept, and the second record's cell is open, whatever slot draws it.
    await waitFor(() => expect(document.activeElement?.closest('[role=row]')?.getAttribute('aria-rowindex')).toBe('3'));
    expect(document.activeElement).toHaveRole('combobox');
    expect(grid.session.pending[1]?.values).toEqual({ town: text('Bonn') });
    await fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    await fireEvent.keyDown(window, { key: 'n', ctrlKey: true });
    await waitFor(() => expect(document.activeElement?.closest('[role=row]')?.getAttribute('aria-rowindex')).toBe('4'));
    await fireEvent.input(document.activeElement!, { target: { value: 'Köln' } });
    await fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
    // Past the last row the focus leaves the sheet for the bar's Save, not another record's buttons.
    await waitFor(() => expect(screen.getByRole('button', { name: 'Save changes' })).toHaveFocus());
    expect(grid.session.drafts.map((d) => d.values)).toEqual([{ town: text('Köln') }]);
  });

  it('names the related record and the variables left out, and goes back to the record they are related to', async () => {
    engine({
      query_rows: () => ({
        response: 'rows',
        data: { columns: ['town'], rows: [{ id: 1, version: 1, values: [text('Aix')], audit: audit({}) }], offset: 0, total: 1, table_total: 2 },
      }),
    });
    navigation.openTable('people');
    await grid.show('people', { requests: [] }, null, { record: 'Acme', relationship: 'Staff', back: { table: 'people', find: null } });
    grid.leftOut = ['Town'];
    render(DataGrid, { database: 'shop' });
    const box = await screen.findByText('· related to “Acme” through “Staff”');
    expect(box.parentElement).toHaveTextContent('· Town was empty, so it was left out');
    await fireEvent.click(screen.getByRole('button', { name: 'Back to “Acme” in People' }));
    await waitFor(() => expect(grid.isFound).toBe(false));
    expect(grid.relatedTo).toBeNull();
    expect(screen.queryByText('· related to “Acme” through “Staff”')).toBeNull();
  });

  it('copies a link to a row’s record with its creation time, and marks the record a followed link landed on', async () => {
    const id = '0123456789abcdef0123456789abcdef';
    app.report = { database_id: id, display_name: 'Shop' } as never;
    const write = vi.fn(async (_link: string) => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: write }, configurable: true });
    engine({
      query_rows: () => ({
        response: 'rows',
        data: {
          columns: ['town'],
          rows: [1, 2].map((n) => ({ id: n, version: 1, values: [text('Aix')], audit: audit({ created_at: '2026-03-01 09:00:00' }) })),
          offset: 0,
          total: 2,
          table_total: 2,
        },
      }),
    });
    navigation.openTable('people');
    await grid.open('people');
    render(DataGrid, { database: id });
    await screen.findAllByRole('button', { name: 'Town: Aix' });
    const rows = () => [...document.querySelectorAll<HTMLElement>('[data-grid-sheet] [role="row"]:not([aria-rowindex="1"])')];
    await fireEvent.click(within(rows()[1]!).getByRole('button', { name: 'Copy link' }));
    await waitFor(() => expect(write).toHaveBeenCalledTimes(1));
    expect(write.mock.calls[0]![0]).toMatch(new RegExp(`^velk://record/${id}/people/2\\?`));
    expect(write.mock.calls[0]![0]).toContain('made=');
    expect(await screen.findByText('Link copied')).toBeInTheDocument();
    const marked = () => rows().map((r) => r.className.includes('inset_4px'));
    expect(marked()).toEqual([false, false]);
    links.landedOn = { database: id, table: 'people', id: 2 };
    await waitFor(() => expect(marked()).toEqual([false, true]));
  });

  it('draws a field’s highlight in its style where the condition holds, and nowhere without the style', async () => {
    const highlighted = tableDef({
      ...people,
      fields: [{ ident: 'town', display_name: 'Town', field_type: { kind: 'text' }, formatting: [{ when: '[Town] = "Bonn"', style: 'Alarm' }] }],
    });
    let known: SavedStyle[] = [
      { style: { name: 'Alarm', size_pt: 0, bold: true, italic: true, align: 'left', color: '#b91c1c' }, created_at: '', updated_at: '' },
    ];
    engine({
      describe_table: () => ({ response: 'table', data: highlighted }),
      list_styles: () => ({ response: 'styles', data: known }),
      query_rows: () => ({
        response: 'rows',
        data: {
          columns: ['town'],
          rows: [text('Aix'), text('Bonn')].map((v, i) => ({ id: i + 1, version: 1, values: [v], audit: audit({}) })),
          offset: 0,
          total: 2,
          table_total: 2,
        },
      }),
    });
    navigation.openTable('people');
    await grid.open('people');
    const { unmount } = render(DataGrid, { database: 'shop' });
    const bonn = await screen.findByRole('button', { name: 'Town: Bonn' });
    await waitFor(() => expect(bonn.style.color).not.toBe(''));
    expect([bonn.style.fontWeight, bonn.style.fontStyle]).toEqual(['600', 'italic']);
    expect(screen.getByRole('button', { name: 'Town: Aix' }).style.color).toBe('');
    unmount();
    styles.forget();
    known = [];
    render(DataGrid, { database: 'shop' });
    const plain = await screen.findByRole('button', { name: 'Town: Bonn' });
    await new Promise((r) => setTimeout(r, 5));
    expect(plain.style.color).toBe('');
  });
});
