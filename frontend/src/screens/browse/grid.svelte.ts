// The grid store: one table's records as the browse screen shows them (the find, the sort, the page and the
// record in view), settling other people's changes, record loops and fills. Its row window, its edit session
// and its leave guard each hold their own part.
import { engineClient } from '../../engine/client';
import { HostError, toHostError } from '../../engine/errors';
import type { FieldDef, FindInput, RowEdit, Row, RowPage, Said, SortKey, TableDef, Value } from '../../engine/protocol';
import { schema } from '../../app/schema.svelte';
import { editableRow, safeId, safeVersion } from './rowValues';
import { pageHost, type Areas } from '../../app/host';
import { navigation } from '../../app/navigation.svelte';
import { lockRenewal } from './recordLeases';
import { panels } from './panels.svelte';
import { exportFoundRecords } from './exportRecords';
import { variables } from '../../app/variables.svelte';
import { findAgain } from '../../app/findAgain.svelte';
import { RowPages } from './rowPages.svelte';
import { EditSession, idsOf, type Conflict, type Draft, type Pending, type SaveOptions, type Stranded } from './editSession.svelte';
import { LeaveGuard, type Leaving } from './leaveGuard.svelte';

export type { Conflict, ConflictField, Draft, Pending, SaveOptions, Stranded } from './editSession.svelte';
export type { Leaving } from './leaveGuard.svelte';

export const pageSize = 50;
export { lockRenewal };
export const noticeLasts = 5_000;
/** Pages kept for scrolling besides the one read last; further ones are read again when needed. */
const keptPages = 40;

/** Where `goBack` returns to from a list of related records. */
export interface RelatedBack {
  table: string;
  find?: FindInput | null;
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

export class GridStore {
  table = $state<string | null>(null);
  def = $state.raw<TableDef | null>(null);
  /** The page the counts follow and the pages read around it for scrolling. */
  readonly window = new RowPages(pageSize, keptPages);
  /** The person's unsaved changes, their locks, saving, conflicts and undo. */
  readonly session: EditSession = new EditSession(this);
  /** Holds a move away while changes are unsaved. */
  readonly guard: LeaveGuard = new LeaveGuard(this);
  get page(): RowPage | null {
    return this.window.page;
  }
  set page(next: RowPage | null) {
    this.window.page = next;
  }
  /** Pages read for scrolling, by the position of their first record. */
  get pages(): Record<number, Row[]> {
    return this.window.pages;
  }
  set pages(next: Record<number, Row[]>) {
    this.window.pages = next;
  }
  sort = $state<SortKey[]>([]);
  offset = $state(0);
  find = $state.raw<FindInput | null>(null);
  findName = $state<string | null>(null);
  findSaid = $state.raw<Said | null>(null);
  leftOut = $state<string[]>([]);
  relatedTo = $state.raw<RelatedTo | null>(null);
  formIndex = $state(0);
  loading = $state(false);
  error = $state.raw<HostError | null>(null);
  busy = $state<Record<number, string>>({});
  justChanged = $state<Record<number, true>>({});
  departed = $state(0);
  visiting = $state<number | null>(null);
  filling = $state.raw<FillQuestion | null>(null);
  filled = $state.raw<{ field: string; changed: number } | null>(null);
  /** The records are shown one at a time rather than as a grid. */
  formShown = $state(false);
  /** Raised when the sheet should bring `offset` (or `scrollRow`, when set) into view. */
  scrollAsk = $state(0);
  scrollRow = $state<number | null>(null);
  /** The position of the grid row the person worked in last (drafts follow the found set). */
  focusedAt = $state(0);

  // Whether the maps by record id of other people's work hold anything; see the edit session's own.
  private marked = $derived({
    busy: Object.keys(this.busy).length > 0,
    justChanged: Object.keys(this.justChanged).length > 0,
  });

  private readCount = 0;
  private runs: RunEntry[] = [];
  /** The paging a record loop's visits return to, kept from the first visit on. */
  visitStart: VisitStart | null = null;
  private visitNext: number | null = null;
  private visitAnswer: { id: number; found: boolean; next: Row | null } | null = null;
  private opening: Promise<void> = Promise.resolve();
  /** Counts the opens and shows asked for, so that the latest wins over one still waiting. */
  private turns = 0;
  /** Raised on every table switch: timers of notices about the former table then leave the new one alone. */
  private noticeRound = 0;

  // Derived members.
  get fields(): FieldDef[] {
    return this.def?.fields ?? [];
  }
  get rows(): Row[] {
    return this.window.rows;
  }
  get total(): number {
    return this.window.total;
  }
  get tableTotal(): number {
    return this.window.tableTotal;
  }
  get isFound(): boolean {
    return this.find !== null && this.find !== undefined;
  }
  get formCount(): number {
    return this.rows.length + this.drafts.length;
  }
  /** The changes of this table alone, without the rows typed into related-record panels. */
  get ownChangeCount(): number {
    return this.session.ownChangeCount;
  }
  get changeCount(): number {
    return this.session.changeCount;
  }
  get dirty(): boolean {
    return this.session.dirty;
  }
  get heldTables(): string[] {
    return this.session.heldTables;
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
    return this.session.held;
  }

  rowOf(id: number): Row | null {
    return this.window.rowOf(id);
  }

  /** The row at a position of the found set, when it has been read. */
  rowAt(index: number): Row | null {
    return this.window.rowAt(index);
  }

  valueRead(row: Row, ident: string): Value {
    return this.window.valueRead(row, ident);
  }

  /** What a cell shows: the pending value when the person typed one, else the value read. */
  cell(row: Row, ident: string): Value {
    return this.session.typed(safeId(row.id), ident) ?? this.window.valueRead(row, ident);
  }

  isChanged(id: number, ident: string): boolean {
    return this.session.isChanged(id, ident);
  }

  isDeleting(id: number): boolean {
    return this.session.isDeleting(id);
  }

  /** Somebody else changed the record within the last few seconds. */
  isJustChanged(id: number): boolean {
    return this.marked.justChanged && this.justChanged[id] === true;
  }

  /** True when the row can take changes: an exact id, and nobody else holding or editing it. */
  canEdit(row: Row): boolean {
    const id = safeId(row.id);
    return editableRow(row) && id !== null && !this.session.isLocked(id) && !(this.marked.busy && this.busy[id] !== undefined);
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
    find: FindInput | null,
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
    this.session.ownChanges.clear();
  }

  // Reading.

  async reload(): Promise<void> {
    this.session.forgetLockHolders();
    await this.read();
  }

  /** Reads the page again, keeping every unsaved change. */
  async refreshKeepingEdits(): Promise<void> {
    await this.read();
  }

  /** Reads the definition and the page again. */
  async read(): Promise<void> {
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
        this.offset = Math.max(0, Math.floor((Number(page.total) - 1) / pageSize) * pageSize);
        page = await this.fetch(table, this.offset);
        if (!current()) return;
      }
      this.window.settle(page);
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
    this.window.settle({
      columns: got.columns,
      rows: rows.filter((r) => safeId(r.id) === id),
      offset: 0,
      total: start?.total ?? 0,
      table_total: start?.tableTotal ?? 0,
    });
    this.formIndex = 0;
    this.visitAnswer = {
      id,
      found: safeId(rows[0]?.id) === id,
      next: nextId === null ? null : (rows.find((r) => safeId(r.id) === nextId) ?? null),
    };
  }

  private async fetch(table: string, offset: number): Promise<RowPage> {
    return engineClient().rows(table, this.sort, offset, pageSize, this.find);
  }

  /**
   * Asks for the pages that rows first .. end − 1 lie on and that are not read yet; the sheet calls it
   * as it scrolls. The pages one call reads are kept in one change, so the rows they fill are drawn once;
   * pages far from the view are let go. Gives what settles once every page asked for is in (or failed), or
   * null when they are all at hand already.
   */
  want(first: number, end: number): Promise<void> | null {
    const table = this.table;
    if (!table) return null;
    const ticket = this.readCount;
    return this.window.want(
      first,
      end,
      (start) => this.fetch(table, start),
      () => ticket === this.readCount && this.table === table,
      () => this.session.changeHolder(),
    );
  }

  /** The sheet scrolled so that row `index` is at its top: the counts follow without a read. */
  scrolledTo(index: number): void {
    const start = this.window.scrolledTo(index);
    if (start !== null) this.offset = start;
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
    await this.sortedFromTop();
  }

  // The sheet goes to the top when the sort is asked for, not when its first page comes in: over a large
  // table that takes seconds, and a sheet scrolled meanwhile stays where it was taken.
  private async sortedFromTop(): Promise<void> {
    this.offset = 0;
    this.scrollRow = null;
    this.scrollAsk++;
    await this.reload();
  }

  /** Sorts by one field alone. */
  async sortBy(ident: string, descending: boolean): Promise<void> {
    this.sort = [{ field: ident, descending }];
    await this.sortedFromTop();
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

  // Editing: the edit session holds the changes; the form follows the drafts it adds and removes.

  get pending(): Record<number, Pending> {
    return this.session.pending;
  }
  set pending(next: Record<number, Pending>) {
    this.session.pending = next;
  }
  get deleting(): Record<number, number> {
    return this.session.deleting;
  }
  set deleting(next: Record<number, number>) {
    this.session.deleting = next;
  }
  get drafts(): Draft[] {
    return this.session.drafts;
  }
  set drafts(next: Draft[]) {
    this.session.drafts = next;
  }
  get stale(): number[] {
    return this.session.stale;
  }
  set stale(next: number[]) {
    this.session.stale = next;
  }
  get lockedBy(): Record<number, string> {
    return this.session.lockedBy;
  }
  set lockedBy(next: Record<number, string>) {
    this.session.lockedBy = next;
  }
  get saving(): boolean {
    return this.session.saving;
  }
  set saving(on: boolean) {
    this.session.saving = on;
  }
  get saveError(): HostError | null {
    return this.session.saveError;
  }
  set saveError(next: HostError | null) {
    this.session.saveError = next;
  }
  get undoable(): { ids: number[]; table?: string } | null {
    return this.session.undoable;
  }
  set undoable(next: { ids: number[]; table?: string } | null) {
    this.session.undoable = next;
  }
  get restored(): number {
    return this.session.restored;
  }
  get savedOutOfSight(): number {
    return this.session.savedOutOfSight;
  }
  dismissOutOfSight(): void {
    this.session.savedOutOfSight = 0;
  }
  set restored(n: number) {
    this.session.restored = n;
  }
  get undoError(): HostError | null {
    return this.session.undoError;
  }
  set undoError(next: HostError | null) {
    this.session.undoError = next;
  }
  get lastInserted(): number[] {
    return this.session.lastInserted;
  }
  set lastInserted(ids: number[]) {
    this.session.lastInserted = ids;
  }
  get stranding(): { stranded: Stranded[] } | null {
    return this.session.stranding;
  }
  set stranding(next: { stranded: Stranded[] } | null) {
    this.session.stranding = next;
  }
  get conflicts(): Conflict[] {
    return this.session.conflicts;
  }

  edit(id: number, ident: string, value: Value): void {
    this.session.edit(id, ident, value, this.busy[id] !== undefined);
  }

  toggleDelete(id: number): void {
    this.session.toggleDelete(id, this.busy[id] !== undefined);
  }

  addDraft(): string {
    const key = this.session.addDraft();
    this.formIndex = this.rows.length + this.drafts.length - 1;
    return key;
  }

  editDraft(key: string, ident: string, value: Value): void {
    this.session.editDraft(key, ident, value);
  }

  removeDraft(key: string): void {
    this.session.removeDraft(key);
    this.formIndex = Math.min(this.formIndex, Math.max(0, this.formCount - 1));
  }

  keepHeld(id: number, entry: Pending): void {
    this.session.keepHeld(id, entry);
  }

  letGoOf(id: number): void {
    this.session.letGoOf(id);
  }

  movesWith(ident: string, values: Record<string, Value>): boolean {
    return this.session.movesWith(ident, values);
  }

  movedBy(id: number, ident: string): boolean {
    return this.session.movedBy(id, ident);
  }

  draftCell(draft: Draft, field: FieldDef): Value {
    return this.session.draftCell(draft, field);
  }

  edits(now: Date = new Date()): RowEdit[] {
    return this.session.edits(now);
  }

  save(options: SaveOptions = {}): Promise<boolean> {
    return this.session.save(options);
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

  answerStranding(answer: boolean): void {
    this.session.answerStranding(answer);
  }

  strandedBy(table: string, edits: RowEdit[]): Promise<Stranded[]> {
    return this.session.strandedBy(table, edits);
  }

  recordName(id: number): string {
    return this.session.recordName(id);
  }

  /** Drops every unsaved change and lets go of every lock. */
  discard(): void {
    this.session.discard();
  }

  /** Drops everything without a request: the window is leaving its database. */
  forget(): void {
    this.session.forget();
    this.forgetNotices();
    this.guard.forget();
    this.answerFilling(false);
    this.endVisitState();
    this.table = null;
    this.def = null;
    this.page = null;
    this.pages = {};
  }

  keepMine(id: number): void {
    this.session.keepMine(id);
  }

  takeTheirs(id: number): void {
    this.session.takeTheirs(id);
  }

  takeTheirsField(id: number, ident: string): void {
    this.session.takeTheirsField(id, ident);
  }

  offerUndo(table: string, ids: number[]): void {
    this.session.offerUndo(table, ids);
  }

  dismissUndo(): void {
    this.session.dismissUndo();
  }

  undo(): Promise<boolean> {
    return this.session.undo();
  }

  // Other people's work.

  private notOwn(ids: unknown[]): number[] {
    const out: number[] = [];
    for (const id of idsOf(ids)) {
      if (this.session.ownChanges.delete(id)) continue;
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
    if (n === null || (this.table !== null && this.session.holds(this.table, n)) || this.lockedBy[n] !== undefined) return;
    this.busy[n] = holder;
  }

  markFreed(id: unknown): void {
    const n = safeId(id);
    if (n === null) return;
    delete this.busy[n];
    this.session.freed(n);
  }

  // Leaving the table.

  get leaving(): Leaving | null {
    return this.guard.leaving;
  }

  leaveThen(going: () => void, stayed: () => void): void {
    this.guard.leaveThen(going, stayed);
  }

  leaveSaving(): Promise<void> {
    return this.guard.leaveSaving();
  }

  leaveDiscarding(): void {
    this.guard.leaveDiscarding();
  }

  leaveStaying(): void {
    this.guard.leaveStaying();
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
        const alone: FindInput = { requests: [{ criteria: [{ field: '_id', test: 'is', value: { type: 'integer', value: id } }], omit: false }] };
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
    for (const row of this.window.all()) {
      const id = safeId(row.id);
      const version = safeVersion(row.version);
      if (id !== null && version !== null) before.set(id, version);
    }
    const changed = Number(await engineClient().fillField(table, this.find, field, formula, expect));
    await this.reload();
    if (this.table === table) {
      for (const row of this.window.all()) {
        const id = safeId(row.id);
        const version = safeVersion(row.version);
        const was = id === null ? undefined : before.get(id);
        if (id !== null && version !== null && was !== undefined && version > was) this.session.ownChanges.add(id);
      }
      this.filled = { field: label, changed };
    }
    return changed;
  }
}

export const grid = new GridStore();

panels.attach({
  offerUndo: (table, ids) => grid.offerUndo(table, ids),
  refreshKeepingEdits: () => grid.refreshKeepingEdits(),
  currentForm: () => navigation.currentForm,
  showParent: async (row) => {
    if (row.form && (navigation.currentTable !== row.near || navigation.currentForm !== row.form)) navigation.openTable(row.near, row.form);
    if (grid.table !== row.near || safeId(grid.currentRow?.id) === row.parent) return;
    const at = grid.window.rows.findIndex((r) => safeId(r.id) === row.parent);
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
  runEnded: () => grid.runEnded(),
  restore: async (place) => {
    await grid.show(place.table, place.find, place.findName, (place.relatedTo as RelatedTo | null) ?? null, place.findSaid, false);
    grid.sort = [...place.sort];
    await grid.turnToPlace(place.offset);
  },
  undoable: () => grid.undoable,
  undo: () => grid.undo(),
  showRow: (id) => grid.showRow(id),
};
