// Where the person is in the records shown: the record the form shows, the grid row worked in last, whether the
// records are shown one at a time, and the sheet's asks to bring a row into view.
export class GridSelection {
  /** The record the form shows, as a position on the page (drafts follow the page's rows). */
  formIndex = $state(0);
  /** The position of the grid row the person worked in last (drafts follow the found set). */
  focusedAt = $state(0);
  /** The records are shown one at a time rather than as a grid. */
  formShown = $state(false);
  /** Raised when the sheet should bring the page's first row (or `scrollRow`, when set) into view. */
  scrollAsk = $state(0);
  scrollRow = $state<number | null>(null);

  /** Asks the sheet to bring a row of the found set into view, or the page's first row given null. */
  scrollTo(row: number | null): void {
    this.scrollRow = row;
    this.scrollAsk++;
  }

  /** Back to the first record, as a table shown afresh starts. */
  restart(): void {
    this.formIndex = 0;
    this.focusedAt = 0;
  }
}
