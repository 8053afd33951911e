// Typing into a record of the grid while other people's work arrives: the page read again for their news, a
// record of theirs added at the end or deleted above. The letters stay with the record the person clicked.
import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { fakeHost } from '../../../testing/fakeHost';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Command } from '../../../wire/protocol';
import { navigation } from '../../../app/window/navigation.svelte';
import DataGrid from './DataGrid.svelte';
import { grid } from '../store/grid.svelte';
import { audit, tableDef } from '../../../testing/records';
import { text, tidyAroundEachTest } from './dataGridTestKit';

tidyAroundEachTest();

const visits = tableDef({ ident: 'visits', display_name: 'Visits', fields: [{ ident: 'city', display_name: 'City', field_type: { kind: 'text' } }] });

describe('typing into a record while news of others arrives', () => {
  /** A table of `count` visits, record n in "Town n"; what the test changes in `ids` the next read shows. */
  function visitsTable(count: number): { ids: number[]; sent: Command[] } {
    const ids = Array.from({ length: count }, (_, k) => k + 1);
    const { sent } = fakeHost({
      describe_table: () => ({ response: 'table', data: visits }),
      query_rows: (args) => {
        const offset = (args.offset as number) ?? 0;
        const rows = ids.slice(offset, offset + 50).map((id) => ({ id, version: 1, values: [text(`Town ${id}`)], audit: audit({}) }));
        return { response: 'rows', data: { columns: ['city'], rows, offset, total: ids.length, table_total: ids.length } };
      },
      list_choices: () => ({ response: 'choices', data: [] }),
      lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
      unlock_record: () => ({ response: 'done' }),
    });
    return { ids, sent };
  }

  /** Scrolls the sheet so that `row` is at its top, as the browser would, and waits for its pages. */
  async function scrollTo(row: number): Promise<void> {
    const sheet = document.querySelector<HTMLElement>('[data-grid-sheet]')!;
    Object.defineProperty(sheet, 'scrollTop', { value: row * 32, configurable: true, writable: true });
    await fireEvent.scroll(sheet);
    for (let i = 0; i < 4; i++) await new Promise((r) => requestAnimationFrame(r));
  }

  beforeEach(() => {
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => setTimeout(() => callback(performance.now()), 0));
    vi.stubGlobal('cancelAnimationFrame', (handle: number) => clearTimeout(handle));
  });
  afterEach(() => vi.unstubAllGlobals());

  const settled = async () => {
    for (let i = 0; i < 4; i++) await new Promise((r) => setTimeout(r, 0));
  };
  /** The open editor, and the record its row shows. */
  const editor = () => {
    const box = document.activeElement;
    if (!(box instanceof HTMLInputElement)) return null;
    const row = box.closest('[role=row]');
    return { box, row: Number(row?.getAttribute('aria-rowindex')) - 2 };
  };

  // Row 52 lies on the second page of 50, read for scrolling while the counts follow the first: a read of the page
  // for news lets go of the pages kept for scrolling and reads them again.
  const moments = [
    ['another record arrives at the end', (ids: number[]) => ids.push(ids.length + 1), 52],
    ['another record above it is deleted', (ids: number[]) => ids.splice(10, 1), 51],
    ['nothing changes but the page is read again', () => undefined, 52],
  ] as const;

  /** The grid of 75 visits scrolled to row 39, with the City of record 53 (row 52) clicked open. */
  async function clickedOpen(): Promise<{ ids: number[]; sent: Command[] }> {
    const table = visitsTable(75);
    navigation.openTable('visits');
    await grid.open('visits');
    render(DataGrid, { database: 'shop' });
    await screen.findAllByRole('button', { name: 'City: Town 1' });
    await scrollTo(39);
    await fireEvent.click(await screen.findByRole('button', { name: 'City: Town 53' }));
    await waitFor(() => expect(editor()?.row).toBe(52));
    return table;
  }
  /** The news of `change` read into the grid, as the news of another person's save is. */
  async function newsOf(change: (ids: number[]) => unknown, ids: number[]): Promise<void> {
    change(ids);
    await grid.paging.read();
    await settled();
  }
  async function type(into: HTMLInputElement, value: string, enter = false): Promise<void> {
    await fireEvent.input(into, { target: { value } });
    if (enter) await fireEvent.keyDown(into, { key: 'Enter' });
    await settled();
  }
  const faceRow = (name: string) => screen.getByRole('button', { name }).closest('[role=row]')?.getAttribute('aria-rowindex');

  it.each(moments)('%s between the click and the first key: the letters go to the record clicked', async (_, change, rowAfter) => {
    const { ids } = await clickedOpen();
    await newsOf(change, ids);
    const open = editor();
    expect(open?.row).toBe(rowAfter);
    await type(open!.box, 'Skien', true);
    expect(grid.session.isChanged(53, 'city')).toBe(true);
    expect(faceRow('City: Skien')).toBe(String(rowAfter + 2));
  });

  it.each(moments)('%s between the keys: the text typed so far and the rest stay in the one editor', async (_, change, rowAfter) => {
    const { ids } = await clickedOpen();
    await type(editor()!.box, 'Sk');
    await newsOf(change, ids);
    const open = editor();
    expect(open?.row).toBe(rowAfter);
    expect(open?.box.value).toBe('Sk');
    await type(open!.box, 'Skien', true);
    expect(grid.session.isChanged(53, 'city')).toBe(true);
    expect(faceRow('City: Skien')).toBe(String(rowAfter + 2));
  });

  it.each(moments)('%s between Enter and the save: the change is still held for the record', async (_, change, rowAfter) => {
    const { ids } = await clickedOpen();
    await type(editor()!.box, 'Skien', true);
    await newsOf(change, ids);
    expect(grid.session.isChanged(53, 'city')).toBe(true);
    expect(faceRow('City: Skien')).toBe(String(rowAfter + 2));
    expect(screen.getByRole('button', { name: 'Save changes' })).toBeInTheDocument();
  });

  it('the page read again for news reads the page drawn beside it once, with it, and the sheet asks for nothing more', async () => {
    const { ids, sent } = await clickedOpen();
    const before = sent.length;
    await newsOf(() => undefined, ids);
    await new Promise((r) => setTimeout(r, 300));
    const reads = sent.slice(before).filter((c) => c.command === 'query_rows');
    expect(reads.map((c) => (c.args as { offset: number }).offset).sort((a, b) => a - b)).toEqual([0, 50]);
  });

  it('with nothing arriving, a change typed into a record of the second page is kept for it', async () => {
    await clickedOpen();
    await type(editor()!.box, 'Skien', true);
    expect(grid.session.isChanged(53, 'city')).toBe(true);
    expect(grid.session.isChanged(52, 'city')).toBe(false);
    expect(faceRow('City: Skien')).toBe('54');
  });
});
