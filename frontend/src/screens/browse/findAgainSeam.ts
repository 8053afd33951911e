// The browse screen's way to the find-again store (the last find made on each table in this window).
// The store fills this in when its module loads; until then nothing was found, so there is nothing to find again.

export interface FindAgainSeam {
  /** The last find made on the table in this window, or null. */
  lastFor(table: string): unknown;
  /** Opens the find screen with the table's last find on the form; false when there is none. */
  open(table: string, form: string | null): boolean | Promise<boolean>;
}

const nothingFound: FindAgainSeam = { lastFor: () => null, open: () => false };

export const findAgainSeam: { store: FindAgainSeam } = { store: nothingFound };

/** Called once by the find-again store, so the browse screen reaches it. */
export function attachFindAgain(store: FindAgainSeam): void {
  findAgainSeam.store = store;
}
