// Where the person is in the records shown: the record the form shows, the grid row worked in last, whether the
// records are shown one at a time, the sheet's asks to bring a row into view, and moving from record to record.
import { engineClient } from '../../../engine/client';
import type { FindInput, Row, RowPage, SortKey } from '../../../wire/protocol';
import type { Draft } from './editSession.svelte';
import type { GridPaging } from './gridPaging.svelte';
import { safeId } from '../../../values/rowValues';

/** What moving between records asks of the grid. */
export interface SelectionSite {
  readonly table: string | null;
  readonly find: FindInput | null;
  readonly sort: SortKey[];
  readonly page: RowPage | null;
  readonly rows: Row[];
  readonly total: number;
  readonly drafts: Draft[];
  readonly paging: GridPaging;
  /** Shows every record of the table, forgetting the find. */
  showAll(): Promise<void>;
  /** Saves the rows typed into related-record panels; false when one was refused. */
  settlePanels(): Promise<boolean>;
  /** Whether somebody else deleted the record a moment ago. */
  departed(id: number): boolean;
  /** The record's name in messages. */
  nameOf(id: number): string;
}

/** The record the form showed that somebody else deleted: where it stood, and what it was called. */
export interface GoneRecord {
  id: number;
  name: string;
  /** Its place on the page, where the record after it stands now. */
  index: number;
  /** Its place in the records found, counted from 1, and how many there were with it. */
  at: number;
  total: number;
}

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
  /**
   * The record the form showed, deleted by somebody else while it was shown: the form stays at its place and
   * shows no record, so that nothing typed goes into the record that moved up into it, until the person moves.
   */
  gone = $state.raw<GoneRecord | null>(null);

  constructor(private readonly site: SelectionSite) {}

  /** Asks the sheet to bring a row of the found set into view, or the page's first row given null. */
  scrollTo(row: number | null): void {
    this.scrollRow = row;
    this.scrollAsk++;
  }

  /** Back to the first record, as a table shown afresh starts. */
  restart(): void {
    this.gone = null;
    this.formIndex = 0;
    this.focusedAt = 0;
  }

  // One record at a time: the record at `formIndex` of the page, then the drafts after the page's rows.

  get formCount(): number {
    return this.site.rows.length + this.site.drafts.length;
  }

  /** The stored record the form shows, or null on a draft, at the place of a deleted record or when there is none. */
  get currentRow(): Row | null {
    if (this.gone) return null;
    return this.site.rows[this.formIndex] ?? null;
  }

  /** The draft the form shows, or null. */
  get currentDraft(): Draft | null {
    if (this.gone) return null;
    const rows = this.site.rows.length;
    return this.formIndex >= rows ? (this.site.drafts[this.formIndex - rows] ?? null) : null;
  }

  /** The position in the found set of the form's record (drafts follow the found set). */
  get formPosition(): number {
    const rows = this.site.rows.length;
    return this.formIndex < rows ? this.site.paging.offset + this.formIndex : this.site.total + this.formIndex - rows;
  }

  /**
   * Asked as the page is read again: the record the form shows now, so that once the page has landed the form
   * still shows it where it has moved to on the page (records deleted or added above it), or holds its place
   * (`gone`) when somebody else deleted it. What is given back is called when the page has landed.
   */
  watchShown(): () => void {
    const row = this.formShown && !this.gone ? (this.site.rows[this.formIndex] ?? null) : null;
    const id = safeId(row?.id);
    if (id === null) return () => undefined;
    const index = this.formIndex;
    const offset = this.site.paging.offset;
    const at = offset + index + 1;
    const total = this.site.total;
    const name = this.site.nameOf(id);
    return () => {
      if (this.gone || !this.formShown || this.site.paging.offset !== offset) return;
      const now = this.site.rows.findIndex((r) => safeId(r.id) === id);
      if (now >= 0) {
        if (this.formIndex === index) this.formIndex = now;
      } else if (this.site.departed(id)) this.gone = { id, name, index, at, total };
    };
  }

  /** Whether a move back or on is there to make from the form's place. */
  get canPrevious(): boolean {
    return (this.gone ? this.gone.index : this.formIndex) > 0 || this.site.paging.hasPrevious;
  }
  get canNext(): boolean {
    return (this.gone ? this.gone.index : this.formIndex + 1) < this.formCount || this.site.paging.hasNext;
  }

  /** Makes the record at a position of the found set (or a draft, past the end) the current one. */
  async showRecord(position: number): Promise<void> {
    this.gone = null;
    const { paging, total } = this.site;
    if (position >= total) {
      this.formIndex = Math.min(this.site.rows.length + position - total, Math.max(0, this.formCount - 1));
      return;
    }
    const start = Math.floor(Math.max(0, position) / paging.size) * paging.size;
    if (start !== paging.offset || !this.site.page) await paging.turnTo(start);
    this.formIndex = Math.min(Math.max(0, position) - paging.offset, Math.max(0, this.formCount - 1));
  }

  /**
   * A step's move to the first, previous, next or last record; false when there is none. On the form it moves the
   * form; on the grid from the row worked in last, which becomes the record gone to, scrolled into view, so that
   * the cursor a later step puts in a field lands in that record.
   */
  async goTo(which: 'first' | 'previous' | 'next' | 'last'): Promise<boolean> {
    if (this.formShown) {
      if (which === 'first') await this.showRecord(0);
      else if (which === 'previous') await this.previousRecord();
      else if (which === 'next') await this.nextRecord();
      else {
        if (this.site.total === 0) return false;
        await this.showRecord(this.site.total - 1);
      }
      return true;
    }
    const last = this.site.total + this.site.drafts.length - 1;
    if (which === 'last' && this.site.total === 0) return false;
    if (last < 0) return which !== 'last';
    if ((which === 'previous' || which === 'next') && !(await this.site.settlePanels())) return true;
    const from = Math.min(this.focusedAt, last);
    const to = which === 'first' ? 0 : which === 'last' ? this.site.total - 1 : which === 'previous' ? Math.max(0, from - 1) : Math.min(last, from + 1);
    await this.showRecord(to);
    this.focusedAt = to;
    this.scrollTo(to);
    return true;
  }

  /** Shows the records one at a time from the grid row worked in last, or the grid at the form's record. */
  async showForm(shown: boolean): Promise<void> {
    if (shown === this.formShown) return;
    if (shown) {
      await this.showRecord(this.focusedAt);
      this.formShown = true;
    } else {
      this.focusedAt = this.formPosition;
      this.gone = null;
      this.formShown = false;
      this.scrollTo(this.focusedAt);
    }
  }

  async previousRecord(): Promise<void> {
    if (!(await this.site.settlePanels())) return;
    const paging = this.site.paging;
    // From the place of a deleted record, the record before it.
    if (this.gone) {
      this.formIndex = this.gone.index;
      this.gone = null;
    }
    if (this.formIndex > 0) this.formIndex = Math.min(this.formIndex - 1, Math.max(0, this.formCount - 1));
    else if (paging.hasPrevious) {
      await paging.turnTo(paging.offset - paging.size);
      this.formIndex = Math.max(0, this.site.rows.length - 1);
    }
  }

  async nextRecord(): Promise<void> {
    if (!(await this.site.settlePanels())) return;
    const paging = this.site.paging;
    // From the place of a deleted record, the record after it, which stands there now.
    const gone = this.gone;
    this.gone = null;
    if (gone && gone.index < this.formCount) this.formIndex = gone.index;
    else if (gone && !paging.hasNext) this.formIndex = Math.max(0, this.formCount - 1);
    else if (!gone && this.formIndex < this.formCount - 1) this.formIndex++;
    else if (paging.hasNext) {
      await paging.turnTo(paging.offset + paging.size);
      this.formIndex = 0;
    }
  }

  /**
   * Makes the row of record `id` current when it is on the page, scrolled into sight and the one the form
   * opens at; false when it is not on the page.
   */
  showRow(id: number): boolean {
    const at = this.site.rows.findIndex((r) => safeId(r.id) === id);
    if (at < 0) return false;
    this.gone = null;
    this.formIndex = at;
    this.focusedAt = this.site.paging.offset + at;
    this.scrollTo(this.focusedAt);
    return true;
  }

  /**
   * Shows record `id` wherever it lies: within the find in force, else among all records; false when it is
   * nowhere to be found (or cannot be looked for).
   */
  async showSaved(id: number): Promise<boolean> {
    const site = this.site;
    const table = site.table;
    if (!table) return false;
    let position: number | null;
    try {
      position = await engineClient().locateRecord(table, id, site.find, site.sort);
      if ((position === null || position === undefined) && site.find !== null && site.find !== undefined && site.table === table) {
        await site.showAll();
        position = await engineClient().locateRecord(table, id, null, site.sort);
      }
    } catch {
      return false;
    }
    if (position === null || position === undefined || site.table !== table) return false;
    const paging = site.paging;
    const start = Math.floor(position / paging.size) * paging.size;
    if (!(site.page && site.page.offset === start && this.showRow(id))) {
      await paging.turnTo(start);
      if (!this.showRow(id)) this.formIndex = Math.min(Math.max(0, position - paging.offset), Math.max(0, this.formCount - 1));
    }
    this.focusedAt = position;
    this.scrollTo(position);
    return true;
  }
}
