// The grid store: one table's records as the browse screen shows them, the person's unsaved changes,
// the record locks those changes hold, saving them in one commit, and settling other people's changes.
import { untrack } from 'svelte';
import { engineClient } from '../../engine/client';
import { HostError, toHostError } from '../../engine/errors';
import type { CommitOutcome, FieldDef, RecordEdit, Row, RowPage, Said, SortKey, TableDef, Value } from '../../engine/protocol';
import { schema } from '../../app/schema.svelte';
import { clockDefaults } from '../../values/defaults';
import { editableRow, safeId, safeVersion, sameValue } from './rowValues';
import { pagesOf } from './rowWindow';
import { pageHost, type Areas } from '../../app/host';
import { navigation } from '../../app/navigation.svelte';
import { lockRenewal, RecordLeases } from './recordLeases';
import { panels } from './panels.svelte';
import { relationships } from '../../app/relationships.svelte';
import { exportFoundRecords } from './exportRecords';
import { checkFormula } from '../../formula';
import { variables } from '../../app/variables.svelte';
import { findAgain } from '../../app/findAgain.svelte';

export const pageSize = 50;
export { lockRenewal };
export const noticeLasts = 5_000;
/** Pages kept for scrolling besides the one read last; further ones are read again when needed. */
const keptPages = 40;

export interface Pending {
  version: number;
  values: Record<string, Value>;
}

export interface Draft {
  key: string;
  values: Record<string, Value>;
  made: number;
}

export interface ConflictField {
  field: FieldDef;
  mine: Value;
  theirs: Value;
}

export interface Conflict {
  rowId: number;
  by: string | null;
  gone: boolean;
  deleting: boolean;
  fields: ConflictField[];
}

/** Records of another table that a save would leave matching nothing. */
export interface Stranded {
  how: 'deleting' | 'changing';
  record: string;
  fields: string[];
  count: number;
  table: string;
}

export interface SaveOptions {
  table?: string;
  /** Carries the person's answer about stranded records from one save to the next (a record loop asks once). */
  stranding?: { answer?: boolean };
}

export interface Leaving {
  going: () => void;
  stayed: () => void;
}

/** Where `goBack` returns to from a list of related records. */
export interface RelatedBack {
  table: string;
  find?: unknown;
  findName?: string | null;
  findSaid?: Said | null;
  relatedTo?: RelatedTo | null;
  sort?: SortKey[];
  id?: number | null;
}

/** The records shown are those related to one record. */
export interface RelatedTo {
  /** The record's name. */
  record: string;
  relationship: string;
  back?: RelatedBack | null;
}

/** The question asked before a field is filled over the found records. */
export interface FillQuestion {
  field: string;
  count: number;
  again: boolean;
  answer: (yes: boolean) => void;
}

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

const nothing: Value = { type: 'null' };

function idsOf(list: unknown[]): number[] {
  const out: number[] = [];
  for (const id of list) {
    const n = safeId(id);
    if (n !== null) out.push(n);
  }
  return out;
}

export class GridStore {
  table = $state<string | null>(null);
  def = $state.raw<TableDef | null>(null);
  #page = $state.raw<RowPage | null>(null);
  // The counts apart from the page, so that scrolling onto another page of the same records wakes only what
  // shows the page itself.
  #total = $state(0);
  #tableTotal = $state(0);
  get page(): RowPage | null {
    return this.#page;
  }
  set page(next: RowPage | null) {
    this.#page = next;
    this.#total = next?.total ?? 0;
    this.#tableTotal = next?.table_total ?? 0;
    const list = next ? next.columns.join('\u0000') : null;
    if (list === this.columnList) return;
    this.columnList = list;
    this.columnAt = new Map((next?.columns ?? []).map((ident, at) => [ident, at]));
  }
  sort = $state<SortKey[]>([]);
  offset = $state(0);
  find = $state.raw<unknown>(null);
  findName = $state<string | null>(null);
  findSaid = $state.raw<Said | null>(null);
  leftOut = $state<string[]>([]);
  relatedTo = $state.raw<RelatedTo | null>(null);
  formIndex = $state(0);
  loading = $state(false);
  error = $state.raw<HostError | null>(null);
  pending = $state<Record<number, Pending>>({});
  deleting = $state<Record<number, number>>({});
  drafts = $state<Draft[]>([]);
  stale = $state<number[]>([]);
  lockedBy = $state<Record<number, string>>({});
  busy = $state<Record<number, string>>({});
  justChanged = $state<Record<number, true>>({});
  departed = $state(0);
  saving = $state(false);
  saveError = $state.raw<HostError | null>(null);
  undoable = $state.raw<{ ids: number[]; table?: string } | null>(null);
  restored = $state(0);
  undoError = $state.raw<HostError | null>(null);
  lastInserted = $state<number[]>([]);
  leaving = $state.raw<Leaving | null>(null);
  stranding = $state.raw<{ stranded: Stranded[] } | null>(null);
  visiting = $state<number | null>(null);
  filling = $state.raw<FillQuestion | null>(null);
  filled = $state.raw<{ field: string; changed: number } | null>(null);
  /** The records are shown one at a time rather than as a grid. */
  formShown = $state(false);
  /** Pages read for scrolling, by the position of their first record. */
  pages = $state.raw<Record<number, Row[]>>({});
  /** Raised when the sheet should bring `offset` (or `scrollRow`, when set) into view. */
  scrollAsk = $state(0);
  scrollRow = $state<number | null>(null);
  /** The position of the grid row the person worked in last (drafts follow the found set). */
  focusedAt = $state(0);

  // Which of the maps by record id hold anything. Drawing reads them for every record in view, and a map read
  // by an id it lacks keeps a signal for that id from then on; asking these first means that scrolling past a
  // million records nobody touched leaves nothing behind.
  private marked = $derived({
    pending: Object.keys(this.pending).length > 0,
    deleting: Object.keys(this.deleting).length > 0,
    lockedBy: Object.keys(this.lockedBy).length > 0,
    busy: Object.keys(this.busy).length > 0,
    justChanged: Object.keys(this.justChanged).length > 0,
  });

  // Where each field stands in a row's values, changed only when a page brings other columns: pages read while
  // scrolling hold the same ones, so a new page wakes none of the cells that look values up here.
  private columnList: string | null = null;
  private columnAt = $state.raw(new Map<string, number>());

  private leases = new RecordLeases((table, id, holder) => this.lockLost(table, id, holder));
  private ownChanges = new Set<number>();
  private draftCounter = 0;
  private readCount = 0;
  /** The pages being read for scrolling, each with what settles when its read is done. */
  private pagesAsked = new Map<number, Promise<void>>();
  private runs: RunEntry[] = [];
  private strandingAnswer: ((answer: boolean) => void) | null = null;
  /** The paging a record loop's visits return to, kept from the first visit on. */
  visitStart: VisitStart | null = null;
  private visitNext: number | null = null;
  private visitAnswer: { id: number; found: boolean; next: Row | null } | null = null;
  private opening: Promise<void> = Promise.resolve();
  /** Counts the opens and shows asked for, so that the latest wins over one still waiting. */
  private turns = 0;
  /** Raised on every table switch: timers of notices about the former table then leave the new one alone. */
  private noticeRound = 0;
  /** The leaving dialog's own save or discard is under way. */
  private answering = $state(false);
  private stopLeavingWatch: (() => void) | null = null;
  /** The fields each calculated field's formula reads, by definition; null when it does not check. */
  private formulaUses = new WeakMap<TableDef, Map<string, string[] | null>>();

  // Derived members.
  get fields(): FieldDef[] {
    return this.def?.fields ?? [];
  }
  get rows(): Row[] {
    return this.page?.rows ?? [];
  }
  get total(): number {
    return this.#total;
  }
  get tableTotal(): number {
    return this.#tableTotal;
  }
  get isFound(): boolean {
    return this.find !== null && this.find !== undefined;
  }
  get formCount(): number {
    return this.rows.length + this.drafts.length;
  }
  /** The changes of this table alone, without the rows typed into related-record panels. */
  get ownChangeCount(): number {
    return Object.keys(this.pending).length + Object.keys(this.deleting).length + this.drafts.length;
  }
  get changeCount(): number {
    return this.ownChangeCount + panels.count;
  }
  get dirty(): boolean {
    return this.changeCount > 0;
  }
  get heldTables(): string[] {
    const names: string[] = [];
    if (this.ownChangeCount > 0 && this.table) names.push(this.def?.display_name ?? schema.displayName(this.table));
    for (const row of panels.unsent) {
      const name = schema.displayName(row.far);
      if (!names.includes(name)) names.push(name);
    }
    return names;
  }
  get firstShown(): number {
    return this.total === 0 ? 0 : this.offset + 1;
  }
  get lastShown(): number {
    return Math.min(this.offset + this.rows.length, this.total);
  }
  get hasPrevious(): boolean {
    return this.offset > 0;
  }
  get hasNext(): boolean {
    return this.offset + pageSize < this.total;
  }
  /** True while a record loop runs: lost locks then keep the changes. */
  get running(): boolean {
    return this.runs.length > 0;
  }
  /** The record loop running now (the latest begun), or null. */
  get currentRun(): RecordRun | null {
    return this.runs.at(-1) ?? null;
  }

  /** The ids of the records whose locks this store holds (a copy). */
  get held(): number[] {
    return this.table ? this.leases.idsIn(this.table) : [];
  }

  /** Every row read: the page first, then the pages kept for scrolling. */
  private *allRows(): Generator<Row> {
    yield* this.rows;
    for (const rows of Object.values(this.pages)) yield* rows;
  }

  rowOf(id: number): Row | null {
    for (const row of this.allRows()) if (row.id === id) return row;
    return null;
  }

  /** The row at a position of the found set, when it has been read. */
  rowAt(index: number): Row | null {
    const start = Math.floor(index / pageSize) * pageSize;
    // A kept page is asked first: the page the counts follow is also kept once scrolled to, as the same rows,
    // so that the counts moving on with the scroll wakes none of the rows drawn from kept pages.
    const kept = this.pages[start];
    if (kept) return kept[index - start] ?? null;
    const page = this.page;
    return page && page.offset === start ? (page.rows[index - start] ?? null) : null;
  }

  private valueRead(row: Row, ident: string): Value {
    const at = this.columnAt.get(ident) ?? -1;
    return at < 0 ? nothing : (row.values[at] ?? nothing);
  }

  /** What a cell shows: the pending value when the person typed one, else the value read. */
  cell(row: Row, ident: string): Value {
    const id = safeId(row.id);
    const mine = id === null || !this.marked.pending ? undefined : this.pending[id]?.values[ident];
    return mine ?? this.valueRead(row, ident);
  }

  isChanged(id: number, ident: string): boolean {
    return this.marked.pending && this.pending[id]?.values[ident] !== undefined;
  }

  private isChanging(id: number): boolean {
    return this.marked.pending && this.pending[id] !== undefined;
  }

  isDeleting(id: number): boolean {
    return this.marked.deleting && this.deleting[id] !== undefined;
  }

  /** Somebody else changed the record within the last few seconds. */
  isJustChanged(id: number): boolean {
    return this.marked.justChanged && this.justChanged[id] === true;
  }

  /** True when the row can take changes: an exact id, and nobody else holding or editing it. */
  canEdit(row: Row): boolean {
    const id = safeId(row.id);
    return (
      editableRow(row) &&
      id !== null &&
      !(this.marked.lockedBy && this.lockedBy[id] !== undefined) &&
      !(this.marked.busy && this.busy[id] !== undefined)
    );
  }

  // Switching tables.

  /**
   * Shows a table afresh with all its records, forgetting what the store held of any table before. Each call
   * starts at once; `opened` waits for the latest.
   */
  open(table: string): Promise<void> {
    const run = this.openAfresh(table);
    this.opening = run;
    return run;
  }

  /** Waits until the latest `open` has finished. */
  async opened(): Promise<void> {
    let waited: Promise<void>;
    do {
      waited = this.opening;
      await waited.catch(() => undefined);
    } while (waited !== this.opening);
  }

  private async openAfresh(table: string): Promise<void> {
    const turn = ++this.turns;
    if (this.running) await this.runEnded();
    if (turn !== this.turns) return;
    this.discard();
    this.forgetNotices();
    this.table = table;
    this.sort = [];
    this.offset = 0;
    this.answerFilling(false);
    this.filled = null;
    this.undoable = null;
    this.endVisitState();
    this.restored = 0;
    this.undoError = null;
    this.find = null;
    this.findName = null;
    this.findSaid = null;
    this.leftOut = [];
    this.relatedTo = null;
    this.formIndex = 0;
    this.focusedAt = 0;
    this.def = null;
    this.page = null;
    this.pages = {};
    await this.reload();
  }

  /**
   * Shows the records a find selects, its variables filled in. A find shown for its own sake (not a list of
   * related records) is remembered for "find again" unless `remember` is false.
   */
  async show(
    table: string,
    find: unknown,
    findName: string | null,
    related: RelatedTo | null = null,
    findSaid: Said | null = null,
    remember = true,
  ): Promise<void> {
    const turn = ++this.turns;
    const switching = table !== this.table;
    if (switching && this.running) await this.runEnded();
    if (related === null && remember) findAgain.remember(table, find, findName);
    if (variables.uses(find)) await variables.ensure(table);
    // A later open or show asked while this one waited wins.
    if (turn !== this.turns) return;
    const leftOut = variables.emptyIn(table, find);
    const filled = variables.filled(table, find);
    if (switching) {
      this.sort = [];
      this.discard();
      this.forgetNotices();
      this.def = null;
      this.page = null;
      this.endVisitState();
    }
    this.table = table;
    this.pages = {};
    this.find = filled;
    this.findName = findName;
    this.findSaid = findSaid;
    this.leftOut = leftOut;
    this.relatedTo = related;
    this.offset = 0;
    this.formIndex = 0;
    this.focusedAt = 0;
    this.undoable = null;
    this.restored = 0;
    await this.reload();
  }

  async showAll(): Promise<void> {
    if (!this.table) return;
    this.find = null;
    this.findName = null;
    this.findSaid = null;
    this.leftOut = [];
    this.relatedTo = null;
    this.offset = 0;
    this.formIndex = 0;
    await this.reload();
  }

  /** Returns from a list of related records to where it was opened from; that place, or null. */
  async goBack(): Promise<RelatedBack | null> {
    const back = this.relatedTo?.back ?? null;
    if (!back) return null;
    if (back.find !== null && back.find !== undefined) {
      await this.show(back.table, back.find, back.findName ?? null, back.relatedTo ?? null, back.findSaid ?? null, false);
    } else await this.open(back.table);
    if (back.sort && back.sort.length > 0) {
      this.sort = back.sort.map((k) => ({ ...k }));
      await this.reload();
    }
    if (back.id !== null && back.id !== undefined) await this.showSaved(back.id);
    return back;
  }

  /** Forgets what other people did in the table shown: the next table starts without it. */
  private forgetNotices(): void {
    this.noticeRound++;
    this.busy = {};
    this.justChanged = {};
    this.departed = 0;
    this.ownChanges.clear();
  }

  // Reading.

  async reload(): Promise<void> {
    this.lockedBy = {};
    await this.read();
  }

  /** Reads the page again, keeping every unsaved change. */
  async refreshKeepingEdits(): Promise<void> {
    await this.read();
  }

  private async read(): Promise<void> {
    const table = this.table;
    if (!table) return;
    const visiting = this.visiting;
    const ticket = ++this.readCount;
    const current = () => ticket === this.readCount && this.table === table && this.visiting === visiting;
    this.loading = true;
    this.error = null;
    try {
      const def = await schema.describe(table);
      if (!current()) return;
      this.def = def;
      if (visiting !== null) {
        await this.readVisited(table, visiting, this.visitNext, current);
        return;
      }
      let page = await this.fetch(table, this.offset);
      if (!current()) return;
      if (page.rows.length === 0 && this.offset > 0) {
        this.offset = Math.max(0, Math.floor((page.total - 1) / pageSize) * pageSize);
        page = await this.fetch(table, this.offset);
        if (!current()) return;
      }
      this.page = page;
      this.pages = {};
      this.pagesAsked.clear();
      this.formIndex = Math.min(this.formIndex, Math.max(0, this.formCount - 1));
    } catch (failure) {
      if (current()) this.error = toHostError(failure);
    } finally {
      if (ticket === this.readCount) this.loading = false;
    }
  }

  /** Reads the one record a record loop visits (with the next one, to learn whether it is still there). */
  private async readVisited(table: string, id: number, nextId: number | null, current: () => boolean): Promise<void> {
    const got = (await engineClient().records(table, nextId === null ? [id] : [id, nextId])) as { columns: string[]; rows: Row[] };
    if (!current()) return;
    const rows = Array.isArray(got.rows) ? got.rows : [];
    const start = this.visitStart;
    this.page = {
      columns: got.columns,
      rows: rows.filter((r) => safeId(r.id) === id),
      offset: 0,
      total: start?.total ?? 0,
      table_total: start?.tableTotal ?? 0,
    };
    this.pages = {};
    this.pagesAsked.clear();
    this.formIndex = 0;
    this.visitAnswer = {
      id,
      found: safeId(rows[0]?.id) === id,
      next: nextId === null ? null : (rows.find((r) => safeId(r.id) === nextId) ?? null),
    };
  }

  private async fetch(table: string, offset: number): Promise<RowPage> {
    return (await engineClient().rows(table, this.sort, offset, pageSize, this.find)) as RowPage;
  }

  /**
   * Asks for the pages that rows first .. end − 1 lie on and that are not read yet; the sheet calls it
   * as it scrolls. The pages one call reads are kept in one change, so the rows they fill are drawn once;
   * pages far from the view are let go. Gives what settles once every page asked for is in (or failed), or
   * null when they are all at hand already.
   */
  want(first: number, end: number): Promise<void> | null {
    const table = this.table;
    if (!table || !this.page) return null;
    const ticket = this.readCount;
    const waits: Promise<void>[] = [];
    const starts: number[] = [];
    for (const start of pagesOf(first, Math.min(end, this.total), pageSize)) {
      if (start === this.page.offset || this.pages[start]) continue;
      const asked = this.pagesAsked.get(start);
      if (asked) waits.push(asked);
      else starts.push(start);
    }
    if (starts.length > 0) {
      // A page that cannot be read is asked again by the next call that wants it.
      const reads = starts.map((start) => this.fetch(table, start).then((got) => got.rows, () => null));
      const read = Promise.all(reads).then((got) => {
        for (const start of starts) if (this.pagesAsked.get(start) === read) this.pagesAsked.delete(start);
        if (ticket !== this.readCount || this.table !== table) return;
        const arrived = new Map<number, Row[]>();
        got.forEach((rows, at) => {
          if (rows) arrived.set(starts[at]!, rows);
        });
        if (arrived.size > 0) this.pages = this.keepNear(arrived, first);
      });
      for (const start of starts) this.pagesAsked.set(start, read);
      waits.push(read);
    }
    if (waits.length === 0) return null;
    return waits.length === 1 ? waits[0]! : Promise.all(waits).then(() => undefined);
  }

  /** The kept pages with those `arrived`, at most `keptPages`, dropping those farthest from `near` that hold no change. */
  private keepNear(arrived: Map<number, Row[]>, near: number): Record<number, Row[]> {
    const out: Record<number, Row[]> = { ...this.pages };
    for (const [start, rows] of arrived) out[start] = rows;
    const starts = Object.keys(out).map(Number);
    if (starts.length <= keptPages) return out;
    starts.sort((a, b) => Math.abs(b - near) - Math.abs(a - near));
    // While nothing is changed, no page needs looking through.
    const changes = this.marked.pending || this.marked.deleting || this.stale.length > 0;
    for (const start of starts.slice(0, starts.length - keptPages)) {
      const holdsChange = changes && out[start]!.some((r) => {
        const id = safeId(r.id);
        return id !== null && (this.isChanging(id) || this.isDeleting(id) || this.stale.includes(id));
      });
      if (!holdsChange) delete out[start];
    }
    return out;
  }

  /** The sheet scrolled so that row `index` is at its top: the counts follow without a read. */
  scrolledTo(index: number): void {
    const start = Math.floor(Math.max(0, index) / pageSize) * pageSize;
    if (!this.page || start === this.page.offset) return;
    const rows = this.pages[start];
    if (!rows) return;
    const old = this.page;
    if (this.pages[old.offset] !== old.rows) this.pages = { ...this.pages, [old.offset]: old.rows };
    this.page = { ...old, rows, offset: start };
    this.offset = start;
  }

  /**
   * Makes the row of record `id` current when it is on the page, scrolled into sight and the one the form
   * opens at; false when it is not on the page.
   */
  showRow(id: number): boolean {
    const at = this.rows.findIndex((r) => safeId(r.id) === id);
    if (at < 0) return false;
    this.formIndex = at;
    this.focusedAt = this.offset + at;
    this.scrollRow = this.focusedAt;
    this.scrollAsk++;
    return true;
  }

  /**
   * Shows record `id` wherever it lies: within the find in force, else among all records; false when it is
   * nowhere to be found (or cannot be looked for).
   */
  async showSaved(id: number): Promise<boolean> {
    const table = this.table;
    if (!table) return false;
    let position: number | null;
    try {
      position = await engineClient().locateRecord(table, id, this.find, this.sort);
      if ((position === null || position === undefined) && this.isFound && this.table === table) {
        await this.showAll();
        position = await engineClient().locateRecord(table, id, null, this.sort);
      }
    } catch {
      return false;
    }
    if (position === null || position === undefined || this.table !== table) return false;
    const start = Math.floor(position / pageSize) * pageSize;
    if (!(this.page && this.page.offset === start && this.showRow(id))) {
      await this.turnTo(start);
      if (!this.showRow(id)) this.formIndex = Math.min(Math.max(0, position - this.offset), Math.max(0, this.formCount - 1));
    }
    this.focusedAt = position;
    this.scrollRow = position;
    this.scrollAsk++;
    return true;
  }

  /** Reads the page at an offset once the rows typed into related-record panels are settled. */
  async goTo(offset: number): Promise<void> {
    if (!(await this.settlePanels())) return;
    await this.turnTo(offset);
  }

  private async turnTo(offset: number): Promise<void> {
    this.offset = Math.max(0, Math.floor(offset / pageSize) * pageSize);
    await this.reload();
    this.scrollRow = null;
    this.scrollAsk++;
  }

  /** The Back trail returns to a page it recorded: nothing is settled on the way, the move was asked already. */
  turnToPlace(offset: number): Promise<void> {
    return this.turnTo(offset);
  }

  nextPage = () => this.goTo(this.offset + pageSize);
  previousPage = () => this.goTo(this.offset - pageSize);

  // One record at a time: the record at `formIndex` of the page, then the drafts after the page's rows.

  /** The stored record the form shows, or null on a draft or when there is none. */
  get currentRow(): Row | null {
    return this.rows[this.formIndex] ?? null;
  }

  /** The draft the form shows, or null. */
  get currentDraft(): Draft | null {
    return this.formIndex >= this.rows.length ? (this.drafts[this.formIndex - this.rows.length] ?? null) : null;
  }

  /** Makes the record at a position of the found set (or a draft, past the end) the current one. */
  async showRecord(position: number): Promise<void> {
    if (position >= this.total) {
      this.formIndex = Math.min(this.rows.length + position - this.total, Math.max(0, this.formCount - 1));
      return;
    }
    const start = Math.floor(Math.max(0, position) / pageSize) * pageSize;
    if (start !== this.offset || !this.page) await this.turnTo(start);
    this.formIndex = Math.min(Math.max(0, position) - this.offset, Math.max(0, this.formCount - 1));
  }

  /** The position in the found set of the form's record (drafts follow the found set). */
  get formPosition(): number {
    return this.formIndex < this.rows.length ? this.offset + this.formIndex : this.total + this.formIndex - this.rows.length;
  }

  /** Shows the records one at a time from the grid row worked in last, or the grid at the form's record. */
  async showForm(shown: boolean): Promise<void> {
    if (shown === this.formShown) return;
    if (shown) {
      await this.showRecord(this.focusedAt);
      this.formShown = true;
    } else {
      this.focusedAt = this.formPosition;
      this.formShown = false;
      this.scrollRow = this.focusedAt;
      this.scrollAsk++;
    }
  }

  /** Saves the rows typed into panels for the form's record; false when one was refused. */
  private async settlePanels(): Promise<boolean> {
    if (panels.count === 0) return true;
    return panels.settle(this.table, safeId(this.currentRow?.id));
  }

  async previousRecord(): Promise<void> {
    if (!(await this.settlePanels())) return;
    if (this.formIndex > 0) this.formIndex--;
    else if (this.hasPrevious) {
      await this.turnTo(this.offset - pageSize);
      this.formIndex = Math.max(0, this.rows.length - 1);
    }
  }

  async nextRecord(): Promise<void> {
    if (!(await this.settlePanels())) return;
    if (this.formIndex < this.formCount - 1) this.formIndex++;
    else if (this.hasNext) {
      await this.turnTo(this.offset + pageSize);
      this.formIndex = 0;
    }
  }

  async toggleSort(ident: string): Promise<void> {
    const key = this.sort.find((k) => k.field === ident);
    this.sort = !key ? [{ field: ident, descending: false }] : !key.descending ? [{ field: ident, descending: true }] : [];
    this.offset = 0;
    await this.reload();
    this.scrollRow = null;
    this.scrollAsk++;
  }

  /** Sorts by one field alone. */
  async sortBy(ident: string, descending: boolean): Promise<void> {
    this.sort = [{ field: ident, descending }];
    this.offset = 0;
    await this.reload();
    this.scrollRow = null;
    this.scrollAsk++;
  }

  sortOn(ident: string): SortKey | null {
    return this.sort.find((k) => k.field === ident) ?? null;
  }

  /** The ids of every record found, in the sort shown. */
  async foundIds(): Promise<number[]> {
    const table = this.table;
    if (!table) return [];
    const ids = await engineClient().foundIds(table, this.find, this.sort);
    return Array.isArray(ids) ? idsOf(ids) : [];
  }

  async indexColumn(ident: string): Promise<void> {
    if (!this.table) return;
    try {
      await engineClient().ensureSortIndex(this.table, ident);
      await this.reload();
    } catch (failure) {
      this.error = toHostError(failure);
    }
  }

  /**
   * Writes the found records, every field, in the sort shown, to a CSV file the person chooses (proposed as the
   * table's name). Null when there is nothing to export from or no file was chosen; a failure becomes `error`.
   */
  async exportCsv(): Promise<{ records: number; path: string } | null> {
    const table = this.table;
    if (!table || !this.def) return null;
    try {
      const path = await pageHost().exportFiles.choose(`${this.def.display_name}.csv`);
      if (!path) return null;
      const records = await exportFoundRecords(table, this.find, this.sort, path);
      return { records, path };
    } catch (failure) {
      this.error = toHostError(failure);
      return null;
    }
  }

  // Editing.

  edit(id: number, ident: string, value: Value): void {
    if (this.lockedBy[id] !== undefined || this.busy[id] !== undefined) return;
    const row = this.rowOf(id);
    if (row && !editableRow(row)) return;
    if (row && sameValue(this.valueRead(row, ident), value)) {
      const entry = this.pending[id];
      if (entry && entry.values[ident] !== undefined) {
        delete entry.values[ident];
        if (Object.keys(entry.values).length === 0) delete this.pending[id];
      }
      return;
    }
    const read = row ? safeVersion(row.version) : null;
    const version = this.stale.includes(id) && read !== null ? read : (this.pending[id]?.version ?? read);
    if (version === null) return;
    this.takeLock(id);
    const entry = this.pending[id];
    if (entry) {
      entry.version = version;
      entry.values[ident] = value;
    } else this.pending[id] = { version, values: { [ident]: value } };
    this.stale = this.stale.filter((s) => s !== id);
  }

  toggleDelete(id: number): void {
    if (this.lockedBy[id] !== undefined || this.busy[id] !== undefined) return;
    if (this.deleting[id] !== undefined) {
      delete this.deleting[id];
      return;
    }
    const row = this.rowOf(id);
    if (!row || !editableRow(row)) return;
    this.deleting[id] = safeVersion(row.version)!;
    this.takeLock(id);
  }

  addDraft(): string {
    const key = `new-${++this.draftCounter}`;
    this.drafts.push({ key, values: {}, made: Date.now() });
    this.formIndex = this.rows.length + this.drafts.length - 1;
    return key;
  }

  editDraft(key: string, ident: string, value: Value): void {
    const draft = this.drafts.find((d) => d.key === key);
    if (draft) draft.values[ident] = value;
  }

  removeDraft(key: string): void {
    this.drafts = this.drafts.filter((d) => d.key !== key);
    this.formIndex = Math.min(this.formIndex, Math.max(0, this.formCount - 1));
  }

  /** Puts a record's unsaved change back when it has none (its lock is taken again, as for any change). */
  keepHeld(id: number, entry: Pending): void {
    if (this.pending[id] !== undefined) return;
    this.pending[id] = { version: entry.version, values: { ...entry.values } };
    this.takeLock(id);
  }

  /** Drops a record's unsaved change and deletion mark, and lets go of its lock. */
  letGoOf(id: number): void {
    if (this.pending[id] !== undefined || this.deleting[id] !== undefined) this.takeTheirs(id);
  }

  /** A calculated field moves with these values when its formula reads one of them. */
  movesWith(ident: string, values: Record<string, Value>): boolean {
    const uses = this.formulaReads(ident);
    return uses !== null && uses.some((u) => values[u] !== undefined);
  }

  /** The field's value changes with the record's unsaved change, directly or through its formula. */
  movedBy(id: number, ident: string): boolean {
    if (this.isChanged(id, ident)) return true;
    const entry = this.isChanging(id) ? this.pending[id] : undefined;
    return entry !== undefined && this.movesWith(ident, entry.values);
  }

  /** The fields a calculated field's formula reads; null for other fields and formulas that do not check. */
  private formulaReads(ident: string): string[] | null {
    const def = this.def;
    if (!def) return null;
    let known = this.formulaUses.get(def);
    if (!known) {
      known = new Map();
      this.formulaUses.set(def, known);
    }
    const had = known.get(ident);
    if (had !== undefined) return had;
    const field = def.fields.find((f) => f.ident === ident);
    const formula = field?.['formula'];
    let uses: string[] | null = null;
    if (field && field.calculated === true && !field.summarises && typeof formula === 'string' && formula.trim() !== '') {
      const checked = checkFormula(formula, { ...def, fields: def.fields.filter((f) => f.calculated !== true) });
      uses = checked.ok ? checked.formula.uses : null;
    }
    known.set(ident, uses);
    return uses;
  }

  /** The value a draft's cell shows: its own, else the field's starting value when it was made. */
  draftCell(draft: Draft, field: FieldDef): Value {
    return draft.values[field.ident] ?? clockDefaults([field], new Date(draft.made)).get(field.ident) ?? startingValue(field) ?? nothing;
  }

  // Locks.

  private takeLock(id: number): void {
    if (this.table) this.leases.take(this.table, id);
  }

  private lockLost(table: string, id: number, holder: string): void {
    if (table !== this.table) return;
    this.lockedBy[id] = holder;
    if (!this.running) {
      delete this.pending[id];
      delete this.deleting[id];
    }
  }

  private release(id: number): void {
    if (this.table) this.leases.release(this.table, id);
  }

  private releaseAll(): void {
    this.leases.releaseAll();
  }

  // Saving.

  /** The edits one save sends: inserts in draft order, then updates and deletes by ascending id. */
  edits(now: Date = new Date()): RecordEdit[] {
    const edits: RecordEdit[] = [];
    for (const draft of this.drafts) {
      const values: Record<string, Value> = {};
      for (const [ident, v] of clockDefaults(this.fields, new Date(draft.made ?? now.getTime()))) values[ident] = v;
      Object.assign(values, draft.values);
      edits.push({ edit: 'insert', values });
    }
    const ascending = (o: object) => Object.keys(o).map(Number).sort((a, b) => a - b);
    for (const id of ascending(this.pending)) {
      if (this.deleting[id] !== undefined) continue;
      const entry = this.pending[id]!;
      edits.push({ edit: 'update', id, version: entry.version, values: { ...entry.values } });
    }
    for (const id of ascending(this.deleting)) edits.push({ edit: 'delete', id, version: this.deleting[id]! });
    return edits;
  }

  async save(options: SaveOptions = {}): Promise<boolean> {
    if (options.table !== undefined && options.table !== this.table) return false;
    if (this.stranding) return false;
    const table = this.table;
    if (!table) return true;
    if (!this.dirty) return true;
    if (this.saving) return false;
    if (this.ownChangeCount > 0) {
      const edits = this.edits();
      if (options.stranding?.answer !== true) {
        // One save at a time, the question about stranded records included.
        this.saving = true;
        let allowed = false;
        try {
          allowed = await this.strandingAllowed(table, edits, options);
        } finally {
          this.saving = false;
        }
        if (!allowed) return false;
      }
      if (!(await this.commitOwn(table, edits))) return false;
    }
    return panels.count > 0 ? panels.saveAll() : true;
  }

  /**
   * Saves; when the form showed a draft, the record that draft became stays the one shown, rather than
   * whichever record the re-read page puts at the draft's old place. That holds even when rows typed into
   * panels are refused afterwards, since the draft itself is in the file by then.
   */
  async saveShowingDraft(options: SaveOptions = {}): Promise<boolean> {
    const key = this.currentDraft?.key;
    const at = key === undefined ? -1 : this.drafts.findIndex((d) => d.key === key);
    const before = this.lastInserted;
    const saved = await this.save(options);
    const landed = at >= 0 && this.lastInserted !== before && !this.drafts.some((d) => d.key === key);
    const id = landed ? this.lastInserted[at] : undefined;
    if (id !== undefined) await this.showSaved(id);
    return saved;
  }

  /** Asks the person when the edits would leave related records matching nothing; true to go on. */
  private async strandingAllowed(table: string, edits: RecordEdit[], options: SaveOptions): Promise<boolean> {
    const stranded = await this.strandedBy(table, edits);
    if (stranded.length === 0) return true;
    const answer = await new Promise<boolean>((resolve) => {
      this.strandingAnswer = resolve;
      this.stranding = { stranded };
    });
    this.strandingAnswer = null;
    this.stranding = null;
    if (options.stranding) options.stranding.answer = answer;
    return answer;
  }

  answerStranding(answer: boolean): void {
    this.strandingAnswer?.(answer);
  }

  /** For each relationship whose "one" side is this table, the records the changes and deletions would strand. */
  async strandedBy(table: string, edits: RecordEdit[]): Promise<Stranded[]> {
    await relationships.ensure();
    const out: Stranded[] = [];
    for (const r of relationships.all) {
      if (r.from.table === r.to.table) continue;
      const mine = r.from.table === table ? { side: r.from, many: r.from_many, other: r.to } : r.to.table === table ? { side: r.to, many: r.to_many, other: r.from } : null;
      if (!mine || mine.many !== 'one') continue;
      for (const e of edits) {
        if (e.edit !== 'update' && e.edit !== 'delete') continue;
        const values = e.values ?? {};
        const changed = e.edit === 'update' ? mine.side.fields.filter((f) => values[f] !== undefined || this.movesWith(f, values)) : [];
        if (e.edit === 'update' && changed.length === 0) continue;
        let count = 0;
        try {
          count = Number(((await engineClient().relatedRows(r.name, table, e.id, [], 0, 1)) as RowPage).total);
        } catch {
          continue;
        }
        if (!(count > 0)) continue;
        const id = e.id as number;
        out.push({
          how: e.edit === 'delete' ? 'deleting' : 'changing',
          record: this.recordName(id),
          fields: changed.map((f) => this.fields.find((x) => x.ident === f)?.display_name ?? f),
          count,
          table: schema.displayName(mine.other.table),
        });
      }
    }
    return out;
  }

  /** A record's name in messages: its first non-blank text, else its first value, else "#" and the id. */
  recordName(id: number): string {
    const row = this.rowOf(id);
    if (row) {
      const values = this.fields.map((f) => this.valueRead(row, f.ident));
      const named = values.find((v) => v.type === 'text' && v.value.trim() !== '');
      if (named) return (named as { value: string }).value;
      const first = values.find((v) => v.type !== 'null');
      if (first) return valueText(first);
    }
    return `#${id}`;
  }

  private async commitOwn(table: string, edits: RecordEdit[]): Promise<boolean> {
    this.saving = true;
    this.saveError = null;
    try {
      const outcome = (await engineClient().commit(table, edits)) as CommitOutcome;
      const inserted = idsOf(outcome.inserted ?? []);
      const deleted: number[] = [];
      for (const e of edits) {
        if (e.edit === 'insert') continue;
        this.ownChanges.add(e.id as number);
        if (e.edit === 'delete') deleted.push(e.id as number);
      }
      for (const id of inserted) this.ownChanges.add(id);
      this.lastInserted = inserted;
      this.releaseAll();
      this.clearChanges(false);
      await this.read();
      this.restored = 0;
      this.undoError = null;
      this.undoable = deleted.length ? { ids: deleted } : null;
      return true;
    } catch (failure) {
      const error = toHostError(failure);
      this.saveError = error;
      this.stale = idsOf(error.staleRows);
      if (this.stale.length) await this.refreshKeepingEdits();
      return false;
    } finally {
      this.saving = false;
    }
  }

  /** Drops every unsaved change and lets go of every lock. */
  discard(): void {
    this.releaseAll();
    this.clearChanges(false);
    void panels.discardAll();
  }

  /** Drops everything without a request: the window is leaving its database. */
  forget(): void {
    this.leases.forget();
    panels.forget();
    this.clearChanges(false);
    this.forgetNotices();
    this.waitToLeave(null);
    this.answerStranding(false);
    this.answerFilling(false);
    this.endVisitState();
    this.table = null;
    this.def = null;
    this.page = null;
    this.pages = {};
    this.undoable = null;
  }

  private clearChanges(releasing: boolean): void {
    if (releasing) this.releaseAll();
    this.lockedBy = {};
    this.pending = {};
    this.deleting = {};
    this.drafts = [];
    this.stale = [];
    this.saveError = null;
  }

  // Conflicts.

  get conflicts(): Conflict[] {
    return this.stale.map((rowId) => {
      const row = this.rowOf(rowId);
      const mine = this.pending[rowId]?.values ?? {};
      const fields: ConflictField[] = [];
      for (const [ident, value] of Object.entries(mine)) {
        const field = this.fields.find((f) => f.ident === ident);
        if (field) fields.push({ field, mine: value, theirs: row ? this.valueRead(row, ident) : nothing });
      }
      return {
        rowId,
        by: row?.audit?.updated_by ?? null,
        gone: row === null,
        deleting: this.deleting[rowId] !== undefined,
        fields,
      };
    });
  }

  private settled(id: number): void {
    this.stale = this.stale.filter((s) => s !== id);
    if (this.stale.length === 0 && this.saveError?.kind === 'stale') this.saveError = null;
  }

  keepMine(id: number): void {
    const row = this.rowOf(id);
    const version = row ? safeVersion(row.version) : null;
    if (version === null) return;
    if (this.deleting[id] !== undefined) this.deleting[id] = version;
    const entry = this.pending[id];
    if (entry) entry.version = version;
    this.settled(id);
  }

  takeTheirs(id: number): void {
    delete this.pending[id];
    delete this.deleting[id];
    this.release(id);
    this.settled(id);
  }

  takeTheirsField(id: number, ident: string): void {
    const entry = this.pending[id];
    if (entry) delete entry.values[ident];
    if (!entry || Object.keys(entry.values).length === 0) this.takeTheirs(id);
  }

  // Putting deleted records back.

  offerUndo(table: string, ids: number[]): void {
    this.restored = 0;
    this.undoError = null;
    this.undoable = { ids, table };
  }

  dismissUndo(): void {
    this.undoable = null;
    this.restored = 0;
    this.undoError = null;
  }

  async undo(): Promise<boolean> {
    const offer = this.undoable;
    if (!this.table || !offer || this.saving) return false;
    this.saving = true;
    this.undoError = null;
    try {
      const table = offer.table ?? this.table;
      await engineClient().restoreDeleted(table, offer.ids);
      this.undoable = null;
      if (table === this.table) {
        for (const id of offer.ids) this.ownChanges.add(id);
        await this.read();
      } else {
        panels.putBack(table, offer.ids);
        await this.refreshKeepingEdits();
      }
      this.restored = offer.ids.length;
      return true;
    } catch (failure) {
      const error = toHostError(failure);
      this.undoError = error;
      if (error.kind === 'not_found') this.undoable = null;
      return false;
    } finally {
      this.saving = false;
    }
  }

  // Other people's work.

  private notOwn(ids: unknown[]): number[] {
    const out: number[] = [];
    for (const id of idsOf(ids)) {
      if (this.ownChanges.delete(id)) continue;
      out.push(id);
    }
    return out;
  }

  markChanged(ids: unknown[]): void {
    const round = this.noticeRound;
    for (const id of this.notOwn(ids)) {
      this.justChanged[id] = true;
      setTimeout(() => {
        if (round === this.noticeRound) delete this.justChanged[id];
      }, noticeLasts);
    }
  }

  markDeparted(ids: unknown[]): void {
    const count = this.notOwn(ids).length;
    if (count === 0) return;
    const round = this.noticeRound;
    this.departed += count;
    setTimeout(() => {
      if (round === this.noticeRound) this.departed = Math.max(0, this.departed - count);
    }, noticeLasts);
  }

  markBusy(id: unknown, holder: string): void {
    const n = safeId(id);
    if (n === null || (this.table !== null && this.leases.has(this.table, n)) || this.lockedBy[n] !== undefined) return;
    this.busy[n] = holder;
  }

  markFreed(id: unknown): void {
    const n = safeId(id);
    if (n === null) return;
    delete this.busy[n];
    delete this.lockedBy[n];
  }

  // Leaving the table.

  leaveThen(going: () => void, stayed: () => void): void {
    if (this.running) {
      void this.runEnded().then(() => this.leaveThen(going, stayed));
      return;
    }
    // A panel row on its way may still be refused, and then it counts as unsaved.
    if (panels.sending) {
      void panels.settling().then(() => this.leaveThen(going, stayed));
      return;
    }
    if (!this.dirty) {
      going();
      return;
    }
    this.leaving?.stayed();
    this.waitToLeave({ going, stayed });
  }

  /** Holds a move for the leaving dialog; it goes ahead by itself when the changes go away some other way. */
  private waitToLeave(move: Leaving | null): void {
    this.leaving = move;
    this.stopLeavingWatch?.();
    this.stopLeavingWatch = null;
    if (!move) return;
    this.stopLeavingWatch = $effect.root(() => {
      $effect(() => {
        if (this.leaving === move && !this.dirty && !this.answering) untrack(() => void this.goAheadAlone(move));
      });
    });
  }

  private async goAheadAlone(move: Leaving): Promise<void> {
    if (panels.sending) await panels.settling();
    if (this.leaving !== move || this.dirty || this.answering) return;
    this.waitToLeave(null);
    move.going();
  }

  async leaveSaving(): Promise<void> {
    const move = this.leaving;
    if (!move) return;
    this.answering = true;
    try {
      if (!(await this.save()) || this.leaving !== move) return;
      this.waitToLeave(null);
    } finally {
      this.answering = false;
    }
    move.going();
  }

  leaveDiscarding(): void {
    const move = this.leaving;
    this.waitToLeave(null);
    this.discard();
    move?.going();
  }

  leaveStaying(): void {
    const move = this.leaving;
    this.waitToLeave(null);
    move?.stayed();
  }

  // Record loops.

  /**
   * Records a record loop of `table`; `leave` is called when the store is asked to move elsewhere, and the
   * move waits until the loop calls the function returned here.
   */
  beginRun(table: string | null = this.table, leave: () => void = () => {}): () => void {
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
  async runEnded(): Promise<void> {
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

  /**
   * Shows one record alone for a record loop, keeping the paging to return to on the first visit. `found`
   * says whether the record is still there; `next` is the row of `nextId` when asked for and there.
   */
  async visit(table: string, id: number, nextId: number | null = null): Promise<{ found: boolean; next: Row | null }> {
    const none = { found: false, next: null };
    if (table !== this.table) return none;
    if (!this.visitStart) {
      this.visitStart = {
        offset: this.offset,
        formIndex: this.formIndex,
        total: this.total,
        tableTotal: this.tableTotal,
        first: this.firstShown,
        last: this.lastShown,
      };
    }
    this.visiting = id;
    this.visitNext = nextId;
    this.visitAnswer = null;
    this.offset = 0;
    this.formIndex = 0;
    await this.reload();
    const answer = this.visitAnswer as { id: number; found: boolean; next: Row | null } | null;
    if (this.table !== table || this.visiting !== id || this.error || !answer || answer.id !== id) return none;
    return { found: answer.found, next: answer.next };
  }

  /**
   * Ends visiting: back to the page and record kept at the first visit, or, given an id, to that record's
   * place among the records found (or to a find of it alone when it is no longer among them).
   */
  async endVisits(id: number | null = null): Promise<void> {
    const start = this.visitStart;
    if (this.visiting === null && !start) return;
    this.endVisitState();
    const table = this.table;
    if (!table) return;
    const clamped = (i: number) => Math.min(Math.max(0, i), Math.max(0, this.formCount - 1));
    if (id !== null) {
      let ids: number[] | null = null;
      try {
        ids = await this.foundIds();
      } catch {
        ids = null;
      }
      if (this.table !== table) return;
      const position = ids ? ids.indexOf(id) : -1;
      if (position >= 0) {
        this.offset = Math.floor(position / pageSize) * pageSize;
        await this.reload();
        this.formIndex = clamped(position - this.offset);
        return;
      }
      if (ids) {
        const alone = { requests: [{ criteria: [{ field: '_id', test: 'is', value: { type: 'integer', value: id } }], omit: false }] };
        await this.show(table, alone, null);
        return;
      }
    }
    this.offset = start?.offset ?? 0;
    await this.reload();
    this.formIndex = clamped(start?.formIndex ?? 0);
  }

  private endVisitState(): void {
    this.visiting = null;
    this.visitNext = null;
    this.visitStart = null;
    this.visitAnswer = null;
  }

  // Filling a field over the found records.

  /** Asks the person before a fill; an earlier question still open is answered no. */
  askFill(field: string, count: number, again: boolean): Promise<boolean> {
    this.answerFilling(false);
    return new Promise<boolean>((resolve) => {
      this.filling = { field, count, again, answer: resolve };
    });
  }

  answerFilling(answer: boolean): void {
    const question = this.filling;
    if (!question) return;
    this.filling = null;
    question.answer(answer);
  }

  /**
   * Sets a field by a formula on every record found, expecting `expect` of them; reads the records again and
   * keeps how many changed. Failures pass to the caller.
   */
  async fill(field: string, formula: string, expect: number, label: string): Promise<number> {
    const table = this.table;
    if (!table) return 0;
    const before = new Map<number, number>();
    for (const row of this.allRows()) {
      const id = safeId(row.id);
      const version = safeVersion(row.version);
      if (id !== null && version !== null) before.set(id, version);
    }
    const changed = Number(await engineClient().fillField(table, this.find, field, formula, expect));
    await this.reload();
    if (this.table === table) {
      for (const row of this.allRows()) {
        const id = safeId(row.id);
        const version = safeVersion(row.version);
        const was = id === null ? undefined : before.get(id);
        if (id !== null && version !== null && was !== undefined && version > was) this.ownChanges.add(id);
      }
      this.filled = { field: label, changed };
    }
    return changed;
  }
}

function valueText(v: Value): string {
  return v.type === 'boolean' ? String(v.value) : String((v as { value: unknown }).value);
}

function startingValue(field: FieldDef): Value | null {
  const d = field.default_value;
  return d && d.default === 'value' ? d.value : null;
}

export const grid = new GridStore();

panels.attach({
  offerUndo: (table, ids) => grid.offerUndo(table, ids),
  refreshKeepingEdits: () => grid.refreshKeepingEdits(),
  currentForm: () => navigation.currentForm,
  showParent: async (row) => {
    if (row.form && (navigation.currentTable !== row.near || navigation.currentForm !== row.form)) navigation.openTable(row.near, row.form);
    if (grid.table !== row.near || safeId(grid.currentRow?.id) === row.parent) return;
    const at = grid.rows.findIndex((r) => safeId(r.id) === row.parent);
    if (at >= 0) await grid.showRecord(grid.offset + at);
    else await grid.showSaved(row.parent);
  },
});

/** The grid as the frame's stores (news, back, closing) reach it. */
export const gridArea: Areas['grid'] = {
  table: () => grid.table,
  place: () =>
    grid.table
      ? {
          table: grid.table,
          find: grid.find,
          findName: grid.findName,
          findSaid: grid.findSaid,
          relatedTo: grid.relatedTo,
          sort: grid.sort,
          id: safeId(grid.rows[grid.formIndex]?.id),
          offset: grid.offset,
          busy: grid.loading || grid.leaving !== null || grid.visiting !== null,
        }
      : null,
  reload: () => grid.reload(),
  refreshKeepingEdits: () => grid.refreshKeepingEdits(),
  markChanged: (ids) => grid.markChanged(ids),
  markDeparted: (ids) => grid.markDeparted(ids),
  markBusy: (id, holder) => grid.markBusy(id, holder),
  markFreed: (id) => grid.markFreed(id),
  hasUnsavedEdits: () => grid.dirty,
  leaveThen: (going, stayed) => grid.leaveThen(going, stayed),
  forget: () => grid.forget(),
  restore: async (place) => {
    await grid.show(place.table, place.find, place.findName, (place.relatedTo as RelatedTo | null) ?? null, place.findSaid, false);
    grid.sort = [...(place.sort as SortKey[])];
    await grid.turnToPlace(place.offset);
  },
  undoable: () => grid.undoable,
  undo: () => grid.undo(),
  showRow: (id) => grid.showRow(id),
};
