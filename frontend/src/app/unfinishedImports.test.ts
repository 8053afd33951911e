import { fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetHost } from '../testing/fakeHost';
import Banners from '../frame/Banners.svelte';
import { app } from './appStore.svelte';
import { openedDatabase } from '../testing/records';

const shop = openedDatabase();

describe('imports found unfinished when the database opened', () => {
  beforeEach(() => resetHost());
  afterEach(() => {
    app.report = null;
  });

  it('names each run, the table it removed, left for a later opening or the rows it left, and goes on OK', async () => {
    app.report = {
      ...shop,
      unfinished_imports: [
        { file: 'customers.csv', table: 'Customers', rows_done: 65000, rows_total: 200000, removed: true },
        { file: 'orders.csv', table: 'Orders', rows_done: 0, rows_total: 1, removed: false },
        { file: 'stock.csv', table: 'Stock', rows_done: 5000, rows_total: 16000, removed: false, removal_waits: true },
      ],
    };
    render(Banners);
    expect(
      screen.getByText(
        "The import of customers.csv stopped after 65,000 of 200,000 rows, so the table 'Customers' it was filling was removed. Import the file again to have it whole.",
      ),
    ).toBeTruthy();
    expect(screen.getByText("The import of orders.csv stopped after 0 of 1 row; the row added to 'Orders' is still there.")).toBeTruthy();
    // A table the opening could not drop (its disk still full) is not said to be kept.
    expect(
      screen.getByText(
        "The import of stock.csv stopped after 5,000 of 16,000 rows; the table 'Stock' it was filling could not be removed this time, and is removed the next time the database is opened. If its disk is full, free some space on it first.",
      ),
    ).toBeTruthy();
    await fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    expect(screen.queryByText(/customers\.csv/)).toBeNull();
  });

  it('says nothing when every import finished', () => {
    app.report = { ...shop };
    render(Banners);
    expect(screen.queryByText(/The import of/)).toBeNull();
  });
});
