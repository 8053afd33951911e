// The paging of the records shown: the page the counts follow (its offset), reading it and the table's
// definition, the pages read around it as the sheet scrolls, and turning to another page.
import { engineClient } from '../../../engine/client';
import { HostError, toHostError } from '../../../engine/errors';
import type { FindInput, Row, RowPage, SortKey, TableDef } from '../../../wire/protocol';
import { schema } from '../../../app/schema.svelte';
import type { RowPages } from './rowPages.svelte';
import type { RecordVisits } from './gridVisits.svelte';

/** What the paging asks of the grid whose records it reads. */
export interface PagingSite {
  readonly table: string | null;
  def: TableDef | null;
  readonly sort: SortKey[];
  readonly find: FindInput | null;
  readonly window: RowPages;
  readonly visits: RecordVisits;
  /** The record the form shows, kept on the page when it shrinks. */
  formIndex: number;
  readonly formCount: number;
  /** Forgets who held the locks of the records read before. */
  forgetLockHolders(): void;
  /** Whether a record holds an unsaved change, or null while none does. */
  changeHolder(): ((id: number) => boolean) | null;
  /** Asks the sheet to bring a row into view (the page's first given null). */
  scrollTo(row: number | null): void;
  /** Saves the rows typed into related-record panels; false when one was refused. */
  settlePanels(): Promise<boolean>;
  /** Asked before a page lands; what it gives back is called once it has (the form holds a deleted record's place). */
  watchShown(): () => void;
}

export class GridPaging {
  /** The position of the first record of the page the counts follow. */
  offset = $state(0);
  loading = $state(false);
  error = $state.raw<HostError | null>(null);
  private readCount = 0;

  constructor(
    private readonly site: PagingSite,
    readonly size: number,
  ) {}

  get firstShown(): number {
    return this.site.window.total === 0 ? 0 : this.offset + 1;
  }
  get lastShown(): number {
    return Math.min(this.offset + this.site.window.rows.length, this.site.window.total);
  }
  get hasPrevious(): boolean {
    return this.offset > 0;
  }
  get hasNext(): boolean {
    return this.offset + this.size < this.site.window.total;
  }

  /** Reads the page again, and who holds the records' locks with it. */
  async reload(): Promise<void> {
    this.site.forgetLockHolders();
    await this.read();
  }

  /**
   * Reads the definition and the page again, keeping every unsaved change. A read that a later one overtakes
   * (the notice of the records just saved asks for one) ends when that one has landed, never with the page
   * before it: a save waits on its read, and what follows the save (a new record placed after the records,
   * say) must see the records as they are.
   */
  read(): Promise<void> {
    const run = this.readOnce();
    this.lastRead = run;
    return run;
  }

  private lastRead: Promise<void> | null = null;

  /** Waits for the read that overtook read `ticket`, while the table is the same. */
  private async overtaken(table: string, ticket: number): Promise<void> {
    if (ticket !== this.readCount && this.site.table === table && this.lastRead) await this.lastRead;
  }

  private async readOnce(): Promise<void> {
    const site = this.site;
    const table = site.table;
    if (!table) return;
    const visiting = site.visits.visiting;
    const ticket = ++this.readCount;
    const current = () => ticket === this.readCount && site.table === table && site.visits.visiting === visiting;
    this.loading = true;
    this.error = null;
    try {
      const def = await schema.describe(table);
      if (!current()) return await this.overtaken(table, ticket);
      site.def = def;
      if (visiting !== null) {
        await site.visits.read(table, visiting, current);
        return;
      }
      // The pages the sheet draws beside the page the counts follow are read again with it and land with it.
      const alongside = site.window.keptInView();
      const besides = Promise.all(alongside.map((start) => this.fetch(table, start, true).catch(() => null)));
      let page = await this.fetch(table, this.offset);
      let readBeside = await besides;
      if (!current()) return await this.overtaken(table, ticket);
      if (page.rows.length === 0 && this.offset > 0) {
        this.offset = Math.max(0, Math.floor((Number(page.total) - 1) / this.size) * this.size);
        readBeside = [];
        page = await this.fetch(table, this.offset);
        if (!current()) return await this.overtaken(table, ticket);
      }
      // A page of an order still being read, or that could not be read, is left to the sheet to ask for again.
      const kept = new Map<number, Row[]>();
      readBeside.forEach((got, at) => {
        if (got && !got.order_reading) kept.set(alongside[at]!, got.rows);
      });
      // The form on a new record stays on it: the new records follow the page's rows, which a read may make more.
      const rowsBefore = site.window.rows.length;
      const draftShown = site.window.page && site.formIndex >= rowsBefore && site.formIndex < site.formCount ? site.formIndex - rowsBefore : -1;
      const landed = site.watchShown();
      site.window.settle(page, kept);
      landed();
      if (draftShown >= 0) site.formIndex = site.window.rows.length + draftShown;
      site.formIndex = Math.min(site.formIndex, Math.max(0, site.formCount - 1));
    } catch (failure) {
      if (current()) this.error = toHostError(failure);
    } finally {
      if (ticket === this.readCount) this.loading = false;
    }
  }

  // The page the counts follow waits for its order; a page read for scrolling may come back at once as still
  // being read (`early`), so that the place the sheet stops at is not held up behind it.
  private fetch(table: string, offset: number, early = false): Promise<RowPage> {
    return engineClient().rows(table, this.site.sort, offset, this.size, this.site.find, early);
  }

  /**
   * Asks for the pages that rows first .. end − 1 lie on and that are not read yet; the sheet calls it
   * as it scrolls. The pages one call reads are kept in one change, so the rows they fill are drawn once;
   * pages far from the view are let go. Gives what settles once every page asked for is in (or failed), or
   * null when they are all at hand already.
   */
  want(first: number, end: number): Promise<void> | null {
    const table = this.site.table;
    if (!table) return null;
    const ticket = this.readCount;
    return this.site.window.want(
      first,
      end,
      (start) => this.fetch(table, start, true),
      () => ticket === this.readCount && this.site.table === table,
      () => this.site.changeHolder(),
    );
  }

  /** The sheet scrolled so that row `index` is at its top: the counts follow without a read. */
  scrolledTo(index: number): void {
    const start = this.site.window.scrolledTo(index);
    if (start !== null) this.offset = start;
  }

  /** Reads the page that the record at `offset` lies on, and brings its first row into view. */
  async turnTo(offset: number): Promise<void> {
    this.offset = Math.max(0, Math.floor(offset / this.size) * this.size);
    await this.reload();
    this.site.scrollTo(null);
  }

  /** Reads the page at an offset once the rows typed into related-record panels are settled. */
  async goTo(offset: number): Promise<void> {
    if (!(await this.site.settlePanels())) return;
    await this.turnTo(offset);
  }

  nextPage = () => this.goTo(this.offset + this.size);
  previousPage = () => this.goTo(this.offset - this.size);
}
