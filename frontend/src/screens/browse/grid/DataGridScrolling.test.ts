import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { fakeHost } from '../../../testing/fakeHost';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Command } from '../../../wire/protocol';
import { navigation } from '../../../app/window/navigation.svelte';
import DataGrid from './DataGrid.svelte';
import { grid } from '../store/grid.svelte';
import { audit } from '../../../testing/records';
import { text, people, engine, tidyAroundEachTest } from './dataGridTestKit';
import { stepRunner } from '../presses';
import { t } from '../../../i18n';

tidyAroundEachTest();

describe('the data grid scrolling', () => {
  const total = 10_000;
  /** A fake engine of `total` people; a read of a page in `held` waits until `release` is called. */
  function many(held: Set<number>): { release: () => void; sent: Command[] } {
    let release: () => void = () => {};
    const gate = new Promise<void>((r) => (release = r));
    const { sent } = fakeHost({
      describe_table: () => ({ response: 'table', data: people }),
      query_rows: async (args) => {
        const offset = (args.offset as number) ?? 0;
        if (held.has(offset)) await gate;
        const rows = Array.from({ length: Math.min(50, total - offset) }, (_, k) => ({
          id: offset + k + 1,
          version: 1,
          values: [text(`Town ${offset + k + 1}`)],
          audit: audit({}),
        }));
        return { response: 'rows', data: { columns: ['town'], rows, offset, total, table_total: total } };
      },
    });
    return { release: () => release(), sent };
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
  const shownTown = (index: number) =>
    document.querySelector(`[data-grid-sheet] [role=row][aria-rowindex="${index + 2}"] [role=gridcell]:last-child button`)?.getAttribute('aria-label');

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

  it('leaves the form on the page it turned to: the sheet, not drawn meanwhile, reads nothing and moves no count', async () => {
    const { sent } = many(new Set());
    navigation.openTable('people');
    await grid.open('people');
    render(DataGrid, { database: 'shop' });
    await screen.findAllByRole('button', { name: 'Town: Town 1' });
    await grid.place.showForm(true);
    await screen.findByRole('button', { name: 'Town: Town 1' });
    const before = sent.length;
    await grid.place.showRecord(9_000);
    await screen.findByRole('button', { name: 'Town: Town 9001' });
    // Longer than the counts ever wait to follow the sheet.
    await new Promise((r) => setTimeout(r, 400));
    const reads = sent.slice(before).filter((c) => c.command === 'query_rows');
    expect(reads.map((c) => (c.args as { offset: number }).offset)).toEqual([9_000]);
    expect(grid.paging.offset).toBe(9_000);
    expect(screen.getByRole('button', { name: 'Town: Town 9001' })).toBeInTheDocument();
  });

  it.each([
    ['last', 86],
    ['first', 0],
  ] as const)('a macro going to the %s record, then putting the cursor in a field, opens that field in that record', async (which, row) => {
    const count = 87;
    fakeHost({
      describe_table: () => ({ response: 'table', data: people }),
      query_rows: (args) => {
        const offset = (args.offset as number) ?? 0;
        const rows = Array.from({ length: Math.max(0, Math.min(50, count - offset)) }, (_, k) => ({
          id: offset + k + 1,
          version: 1,
          values: [text(`Town ${offset + k + 1}`)],
          audit: audit({}),
        }));
        return { response: 'rows', data: { columns: ['town'], rows, offset, total: count, table_total: count } };
      },
      list_choices: () => ({ response: 'choices', data: [] }),
      lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
      unlock_record: () => ({ response: 'done' }),
    });
    navigation.openTable('people');
    await grid.open('people');
    render(DataGrid, { database: 'shop' });
    await screen.findAllByRole('button', { name: 'Town: Town 1' });
    // The sheet scrolls as a browser's does: setting its place tells of the scroll.
    const sheet = document.querySelector<HTMLElement>('[data-grid-sheet]')!;
    let top = 0;
    Object.defineProperty(sheet, 'scrollTop', {
      configurable: true,
      get: () => top,
      set: (to: number) => {
        top = Math.max(0, Math.min(to, count * 32 - 480));
        sheet.dispatchEvent(new Event('scroll'));
      },
    });
    // The person worked in a row near the top before pressing the macro's key.
    await fireEvent.focusIn(sheet.querySelector('[role=row][aria-rowindex="4"]')!);
    await stepRunner.runPressed(
      [
        { step: 'go_to_record', which },
        { step: 'go_to_field', field: 'town' },
      ],
      t,
    );
    await waitFor(() => expect(document.activeElement?.closest('[role=row]')?.getAttribute('aria-rowindex')).toBe(String(row + 2)));
    expect(document.activeElement).toHaveAccessibleName('Town');
    expect(sheet.querySelector(`[role=row][aria-rowindex="${row + 2}"] [data-cell-face]`)).toBeNull();
    expect(grid.place.currentRow?.id).toBe(row + 1);
  });
});
