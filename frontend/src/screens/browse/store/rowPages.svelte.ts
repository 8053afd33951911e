// The row window of a list of records read page by page: the page the counts follow, the pages read
// around it for scrolling (at most so many kept), and where each field stands in a row's values.
import type { Row, RowPage, Value } from '../../../wire/protocol';
import { pagesOf } from './rowWindow';
import { safeId } from '../../../values/rowValues';

const nothing: Value = { type: 'null' };
/** A page the engine answered as still being read. */
const unread: Row[] = [];
/**
 * The records at either end of an order that the engine reads apart from the whole order (the first look,
 * the jump to the end), so it answers them at once even while that order is still being read.
 */
const endRecords = 2000;

function settling(): { done: Promise<void>; settle: () => void } {
  let settle: () => void = () => {};
  const done = new Promise<void>((r) => (settle = r));
  return { done, settle };
}

export class RowPages {
  #page = $state.raw<RowPage | null>(null);
  // The counts apart from the page, so that scrolling onto another page of the same records wakes only what
  // shows the page itself.
  #total = $state(0);
  #tableTotal = $state(0);
  /** Pages read for scrolling, by the position of their first record. */
  pages = $state.raw<Record<number, Row[]>>({});

  // Where each field stands in a row's values, changed only when a page brings other columns: pages read while
  // scrolling hold the same ones, so a new page wakes none of the cells that look values up here.
  private columnList: string | null = null;
  private columnAt = $state.raw(new Map<string, number>());
  /** The pages being read for scrolling, each with what settles when its read is done. */
  private asked = new Map<number, Promise<void>>();
  // The engine answers one read after another, so a sheet flung across the records would queue a read for
  // every place it passed and the place where it stops would wait behind them all. While one read is under
  // way, only the last place asked for waits its turn; the places passed in between are never read.
  private reading: Promise<void> | null = null;
  private next: { ask: () => Promise<void> | null; done: Promise<void>; settle: () => void } | null = null;
  // A deep page of an order the engine is still reading comes back without its rows at once, so the read
  // after it (the jump to the end, say) need not wait: it is asked for again a little later, while its
  // place is still the one last wanted; those who wanted it wait on until its rows are in or the place is
  // passed over. The place last wanted, the wait before it is asked again, and what settles its wait.
  private wanted: { first: number; end: number } | null = null;
  private againLater: ReturnType<typeof setTimeout> | null = null;
  private later: { done: Promise<void>; settle: () => void } | null = null;

  /**
   * @param size records to a page
   * @param kept pages kept for scrolling besides the one read last; further ones are read again when needed
   */
  constructor(
    readonly size: number,
    private readonly kept: number,
    private readonly askAgainAfter = 250,
  ) {}

  get page(): RowPage | null {
    return this.#page;
  }
  set page(next: RowPage | null) {
    this.#page = next;
    this.#total = Number(next?.total ?? 0);
    this.#tableTotal = Number(next?.table_total ?? 0);
    const list = next ? next.columns.join('\u0000') : null;
    if (list === this.columnList) return;
    this.columnList = list;
    this.columnAt = new Map((next?.columns ?? []).map((ident, at) => [ident, at]));
  }
  get rows(): Row[] {
    return this.#page?.rows ?? [];
  }
  get total(): number {
    return this.#total;
  }
  get tableTotal(): number {
    return this.#tableTotal;
  }

  /**
   * Takes a page read afresh: the pages kept for scrolling are let go, and reads under way no longer land. The
   * pages read again beside it (`alongside`, by their first position) take their place in the same change, so
   * that a row drawn from a kept page is never left unread between the two reads.
   */
  settle(page: RowPage, alongside: ReadonlyMap<number, Row[]> = new Map()): void {
    this.page = page;
    this.dropKept();
    const kept: Record<number, Row[]> = {};
    for (const [start, rows] of alongside) if (start !== Number(page.offset) && rows.length > 0) kept[start] = rows;
    if (Object.keys(kept).length > 0) this.pages = kept;
  }

  /**
   * The kept pages that hold rows of the place the sheet last wanted (the rows it draws), other than the page the
   * counts follow: a page read afresh is read with them, since the sheet would otherwise draw those rows as not
   * read for a moment, and a row that is being typed in would lose its editor.
   */
  keptInView(): number[] {
    const wanted = this.wanted;
    const page = this.#page;
    if (!wanted || !page) return [];
    return pagesOf(wanted.first, Math.min(wanted.end, this.total), this.size).filter(
      (start) => start !== Number(page.offset) && this.pages[start] !== undefined,
    );
  }

  /** Lets go of the pages kept for scrolling. */
  dropKept(): void {
    this.pages = {};
    this.asked.clear();
    this.reading = null;
    this.next?.settle();
    this.next = null;
    this.wanted = null;
    if (this.againLater) clearTimeout(this.againLater);
    this.againLater = null;
    this.settleLater();
  }

  private settleLater(): void {
    this.later?.settle();
    this.later = null;
  }

  /** Every row read: the page first, then the pages kept for scrolling. */
  *all(): Generator<Row> {
    yield* this.rows;
    for (const rows of Object.values(this.pages)) yield* rows;
  }

  rowOf(id: number): Row | null {
    for (const row of this.all()) if (row.id === id) return row;
    return null;
  }

  /** The row at a position of the list, when it has been read. */
  rowAt(index: number): Row | null {
    const start = Math.floor(index / this.size) * this.size;
    // A kept page is asked first: the page the counts follow is also kept once scrolled to, as the same rows,
    // so that the counts moving on with the scroll wakes none of the rows drawn from kept pages.
    const kept = this.pages[start];
    if (kept) return kept[index - start] ?? null;
    const page = this.#page;
    return page && page.offset === start ? (page.rows[index - start] ?? null) : null;
  }

  valueRead(row: Row, ident: string): Value {
    const at = this.columnAt.get(ident) ?? -1;
    return at < 0 ? nothing : (row.values[at] ?? nothing);
  }

  /**
   * Asks for the pages that rows first .. end − 1 lie on and that are not read yet, reading each with `read`.
   * The pages one call reads are kept in one change, so the rows they fill are drawn once; pages far from
   * the view are let go unless `holdsChange` says a row of theirs holds a change. What arrives after
   * `current` turns false is dropped. While a read is under way, a place wanting other pages is read after it,
   * unless another place is wanted before then. A page whose order is still being read is asked for again
   * after a short wait while this place is the last one wanted. Gives what settles once every page asked for
   * is in (or failed, or the place was passed over for a later one), or null when they are all at hand already.
   */
  want(
    first: number,
    end: number,
    read: (start: number) => Promise<RowPage>,
    current: () => boolean,
    holdsChange: () => ((id: number) => boolean) | null,
  ): Promise<void> | null {
    const last = this.wanted;
    this.wanted = { first, end };
    // The place that waited for an order to be read is passed over.
    if (last && (last.first !== first || last.end !== end)) this.settleLater();
    // While the order is still being read, a sheet scrolling over deep places would ask for one on every
    // frame, each answered as still being read, and keep the engine from reading it: the place last wanted
    // waits for the next asking again instead. The places at either end are answered at once all the same.
    if (this.againLater && !this.nearEnds(first, end) && this.missing(first, end)) {
      if (!this.later) this.later = settling();
      return this.later.done;
    }
    const ask = () => this.ask(first, end, read, current, holdsChange);
    if (!this.reading) return ask();
    if (!this.missing(first, end)) return ask();
    // A read is under way: this place waits for it, in place of any place asked for before it.
    const before = this.next;
    let settle: () => void = () => {};
    const done = new Promise<void>((r) => (settle = r));
    this.next = { ask, done, settle };
    before?.settle();
    return done;
  }

  /** Whether rows first .. end − 1 reach into the records at either end that the engine reads apart. */
  private nearEnds(first: number, end: number): boolean {
    return first < endRecords || end > this.total - endRecords;
  }

  /** Whether rows first .. end − 1 lie on a page neither read nor being read. */
  private missing(first: number, end: number): boolean {
    const page = this.#page;
    if (!page) return false;
    return pagesOf(first, Math.min(end, this.total), this.size).some((start) => start !== page.offset && !this.pages[start] && !this.asked.has(start));
  }

  /** Once a read is done, the place that waited for it is asked for. */
  private readDone(reading: Promise<void>): void {
    if (this.reading !== reading) return;
    this.reading = null;
    const next = this.next;
    this.next = null;
    if (!next) return;
    const asked = next.ask();
    if (asked) void asked.then(next.settle);
    else next.settle();
  }

  private ask(
    first: number,
    end: number,
    read: (start: number) => Promise<RowPage>,
    current: () => boolean,
    holdsChange: () => ((id: number) => boolean) | null,
  ): Promise<void> | null {
    const page = this.#page;
    if (!page) return null;
    const waits: Promise<void>[] = [];
    const starts: number[] = [];
    for (const start of pagesOf(first, Math.min(end, this.total), this.size)) {
      if (start === page.offset || this.pages[start]) continue;
      const asked = this.asked.get(start);
      if (asked) waits.push(asked);
      else starts.push(start);
    }
    if (starts.length > 0) {
      // A page that cannot be read is asked again by the next call that wants it.
      // A page still being read brings no rows: none of an order that is not there yet is shown.
      let unreadCame = false;
      const reads = starts.map((start) =>
        read(start).then(
          (got) => (got.order_reading ? unread : got.rows),
          () => null,
        ),
      );
      const arrival = Promise.all(reads).then((got) => {
        for (const start of starts) if (this.asked.get(start) === arrival) this.asked.delete(start);
        if (!current()) return;
        const arrived = new Map<number, Row[]>();
        got.forEach((rows, at) => {
          if (rows && rows !== unread) arrived.set(starts[at]!, rows);
        });
        if (arrived.size > 0) this.pages = this.keepNear(arrived, first, holdsChange());
        unreadCame = got.includes(unread);
        if (unreadCame) this.askAgain(read, current, holdsChange);
      });
      for (const start of starts) this.asked.set(start, arrival);
      this.reading = arrival;
      void arrival.then(() => this.readDone(arrival));
      // The queue goes on as soon as the answer is in; those who wanted the place wait on for its rows.
      waits.push(arrival.then(() => (unreadCame && this.later ? this.later.done : undefined)));
    }
    if (waits.length === 0) return null;
    return waits.length === 1 ? waits[0]! : Promise.all(waits).then(() => undefined);
  }

  /**
   * After a short wait, asks again for the place last wanted, unless the rows read meanwhile went stale; its
   * wait (`later`) settles once nothing of it is still being read.
   */
  private askAgain(read: (start: number) => Promise<RowPage>, current: () => boolean, holdsChange: () => ((id: number) => boolean) | null): void {
    if (!this.later) this.later = settling();
    if (this.againLater) clearTimeout(this.againLater);
    this.againLater = setTimeout(() => {
      this.againLater = null;
      const wanted = this.wanted;
      if (!wanted || !current()) return this.settleLater();
      const asked = this.want(wanted.first, wanted.end, read, current, holdsChange);
      // Still being read, the place is asked again once more (askAgain, from its answer) before its wait settles.
      if (!asked) this.settleLater();
      else void asked.then(() => this.againLater === null && this.settleLater());
    }, this.askAgainAfter);
  }

  /** The kept pages with those `arrived`, at most `kept`, dropping those farthest from `near` that hold no change. */
  private keepNear(arrived: Map<number, Row[]>, near: number, holdsChange: ((id: number) => boolean) | null): Record<number, Row[]> {
    const out: Record<number, Row[]> = { ...this.pages };
    for (const [start, rows] of arrived) out[start] = rows;
    const starts = Object.keys(out).map(Number);
    if (starts.length <= this.kept) return out;
    starts.sort((a, b) => Math.abs(b - near) - Math.abs(a - near));
    for (const start of starts.slice(0, starts.length - this.kept)) {
      // While nothing is changed, no page needs looking through.
      const holds =
        holdsChange !== null &&
        out[start]!.some((r) => {
          const id = safeId(r.id);
          return id !== null && holdsChange(id);
        });
      if (!holds) delete out[start];
    }
    return out;
  }

  /**
   * The list scrolled so that row `index` is at its top: the page the counts follow moves on to the kept
   * page there, without a read. Gives the new page's first position, or null when it stays.
   */
  scrolledTo(index: number): number | null {
    const start = Math.floor(Math.max(0, index) / this.size) * this.size;
    const old = this.#page;
    if (!old || start === old.offset) return null;
    const rows = this.pages[start];
    if (!rows) return null;
    const at = Number(old.offset);
    if (this.pages[at] !== old.rows) this.pages = { ...this.pages, [at]: old.rows };
    this.page = { ...old, rows, offset: start };
    return start;
  }
}
