// The record loops of macros that go through the grid: which loops run, and the one record a loop shows at a
// time, with the paging to return to once it ends.
import { engineClient } from '../../../engine/client';
import type { FindInput, Row, RowPage } from '../../../wire/protocol';
import { safeId } from '../../../values/rowValues';

/** The paging kept while a record loop shows one record at a time. */
export interface VisitStart {
  offset: number;
  formIndex: number;
  total: number;
  tableTotal: number;
  first: number;
  last: number;
}

/** A record loop of a macro that visits records through the store. */
export interface RecordRun {
  table: string | null;
  /** Asks the loop to stop; it calls the function `beginRun` gave once it has. */
  leave: () => void;
  ended: boolean;
}

interface RunEntry extends RecordRun {
  told: boolean;
  done: Promise<void>;
  finish: () => void;
}

/** What the visits ask of the grid they show records in. */
export interface VisitSite {
  readonly table: string | null;
  offset: number;
  formIndex: number;
  readonly total: number;
  readonly tableTotal: number;
  readonly firstShown: number;
  readonly lastShown: number;
  readonly formCount: number;
  readonly pageSize: number;
  readonly failed: boolean;
  reload(): Promise<void>;
  foundIds(): Promise<number[]>;
  /** Shows the records a find selects. */
  show(table: string, find: FindInput, findName: null): Promise<void>;
  /** Takes the page read afresh. */
  settle(page: RowPage): void;
}

interface VisitAnswer {
  id: number;
  found: boolean;
  next: Row | null;
}

export class RecordVisits {
  /** The record a loop shows alone, or null. */
  visiting = $state<number | null>(null);
  /** The paging the visits return to, kept from the first visit on. */
  start: VisitStart | null = null;
  private runs: RunEntry[] = [];
  private next: number | null = null;
  private answer: VisitAnswer | null = null;

  constructor(private readonly site: VisitSite) {}

  /** True while a record loop runs. */
  get running(): boolean {
    return this.runs.length > 0;
  }

  /** The record loop running now (the latest begun), or null. */
  get currentRun(): RecordRun | null {
    return this.runs.at(-1) ?? null;
  }

  /**
   * Records a record loop of `table`; `leave` is called when the store is asked to move elsewhere, and the
   * move waits until the loop calls the function returned here.
   */
  begin(table: string | null, leave: () => void): () => void {
    let finish: () => void = () => {};
    const done = new Promise<void>((resolve) => (finish = resolve));
    const entry: RunEntry = { table, leave, ended: false, told: false, done, finish };
    this.runs = [...this.runs, entry];
    return () => {
      if (entry.ended) return;
      entry.ended = true;
      this.runs = this.runs.filter((r) => r !== entry);
      entry.finish();
    };
  }

  /** Asks every running record loop to stop and waits until they have. */
  async ended(): Promise<void> {
    const runs = [...this.runs];
    for (const run of runs) {
      if (run.told) continue;
      run.told = true;
      try {
        run.leave();
      } catch {
        // A loop that cannot be told still ends when its own step does.
      }
    }
    await Promise.all(runs.map((r) => r.done));
  }

  /** Reads the one record a record loop visits (with the next one, to learn whether it is still there). */
  async read(table: string, id: number, current: () => boolean): Promise<void> {
    const nextId = this.next;
    const got = (await engineClient().records(table, nextId === null ? [id] : [id, nextId])) as { columns: string[]; rows: Row[] };
    if (!current()) return;
    const rows = Array.isArray(got.rows) ? got.rows : [];
    const start = this.start;
    this.site.settle({
      columns: got.columns,
      rows: rows.filter((r) => safeId(r.id) === id),
      offset: 0,
      total: start?.total ?? 0,
      table_total: start?.tableTotal ?? 0,
    });
    this.site.formIndex = 0;
    this.answer = {
      id,
      found: safeId(rows[0]?.id) === id,
      next: nextId === null ? null : (rows.find((r) => safeId(r.id) === nextId) ?? null),
    };
  }

  /**
   * Shows one record alone for a record loop, keeping the paging to return to on the first visit. `found`
   * says whether the record is still there; `next` is the row of `nextId` when asked for and there.
   */
  async visit(table: string, id: number, nextId: number | null = null): Promise<{ found: boolean; next: Row | null }> {
    const none = { found: false, next: null };
    const site = this.site;
    if (table !== site.table) return none;
    if (!this.start) {
      this.start = {
        offset: site.offset,
        formIndex: site.formIndex,
        total: site.total,
        tableTotal: site.tableTotal,
        first: site.firstShown,
        last: site.lastShown,
      };
    }
    this.visiting = id;
    this.next = nextId;
    this.answer = null;
    site.offset = 0;
    site.formIndex = 0;
    await site.reload();
    const answer = this.answer as VisitAnswer | null;
    if (site.table !== table || this.visiting !== id || site.failed || !answer || answer.id !== id) return none;
    return { found: answer.found, next: answer.next };
  }

  /**
   * Ends visiting: back to the page and record kept at the first visit, or, given an id, to that record's
   * place among the records found (or to a find of it alone when it is no longer among them).
   */
  async end(id: number | null = null): Promise<void> {
    const site = this.site;
    const start = this.start;
    if (this.visiting === null && !start) return;
    this.stop();
    const table = site.table;
    if (!table) return;
    const clamped = (i: number) => Math.min(Math.max(0, i), Math.max(0, site.formCount - 1));
    if (id !== null) {
      let ids: number[] | null = null;
      try {
        ids = await site.foundIds();
      } catch {
        ids = null;
      }
      if (site.table !== table) return;
      const position = ids ? ids.indexOf(id) : -1;
      if (position >= 0) {
        site.offset = Math.floor(position / site.pageSize) * site.pageSize;
        await site.reload();
        site.formIndex = clamped(position - site.offset);
        return;
      }
      if (ids) {
        const alone: FindInput = { requests: [{ criteria: [{ field: '_id', test: 'is', value: { type: 'integer', value: id } }], omit: false }] };
        await site.show(table, alone, null);
        return;
      }
    }
    site.offset = start?.offset ?? 0;
    await site.reload();
    site.formIndex = clamped(start?.formIndex ?? 0);
  }

  /** Forgets the visit without going back anywhere. */
  stop(): void {
    this.visiting = null;
    this.next = null;
    this.start = null;
    this.answer = null;
  }
}
