// The grid store: one table's records as the browse screen shows them (the find, the sort, the page and the
// record in view). Its parts hold the rest: the row window, the place the person is at, other people's marks,
// fills, the record loops' visits, the edit session and the leave guard.
import { engineClient } from '../../engine/client';
import { HostError, toHostError } from '../../engine/errors';
import { GridMarks } from './gridMarks.svelte';
import { GridFill } from './gridFill.svelte';
import { GridSelection } from './gridSelection.svelte';
import { RecordVisits, type RecordRun, type VisitStart } from './gridVisits.svelte';
import type { FillQuestion } from './gridFill.svelte';
import type { FieldDef, FindInput, RowEdit, Row, RowPage, Said, SortKey, TableDef, Value } from '../../engine/protocol';
import { schema } from '../../app/schema.svelte';
import { editableRow, safeId } from './rowValues';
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
export { noticeLasts } from './gridMarks.svelte';
export type { FillQuestion } from './gridFill.svelte';
export type { RecordRun, VisitStart } from './gridVisits.svelte';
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

export class GridStore {
  table = $state<string | null>(null);
  def = $state.raw<TableDef | null>(null);
  /** The page the counts follow and the pages read around it for scrolling. */
  readonly window = new RowPages(pageSize, keptPages);
  /** The person's unsaved changes, their locks, saving, conflicts and undo. */
  readonly session: EditSession = new EditSession(this);
  /** Holds a move away while changes are unsaved. */
  readonly guard: LeaveGuard = new LeaveGuard(this);
  /** The record the form shows, the row worked in last, and the asks to bring a row into view. */
  readonly place = new GridSelection();
  /** Other people's work on the table shown. */
  readonly marks: GridMarks = new GridMarks({
    ownChange: (id) => this.session.ownChanges.delete(id),
    holdsLock: (id) => (this.table !== null && this.session.holds(this.table, id)) || this.lockedBy[id] !== undefined,
    freed: (id) => this.session.freed(id),
  });
  /** Filling a field over the records found. */
  readonly filler: GridFill;
  /** The record loops running, and the record one of them shows alone. */
  readonly visits: RecordVisits;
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
  loading = $state(false);
  error = $state.raw<HostError | null>(null);

  private readCount = 0;
  private opening: Promise<void> = Promise.resolve();
  /** Counts the opens and shows asked for, so that the latest wins over one still waiting. */
  private turns = 0;

  constructor() {
    // The parts see the store through these, as the store stands when they ask.
    const store = this;
    this.filler = new GridFill({
      get table() {
        return store.table;
      },
      get find() {
        return store.find;
      },
      rowsRead: () => store.window.all(),
      reload: () => store.reload(),
      ownChange: (id) => void store.session.ownChanges.add(id),
    });
    this.visits = new RecordVisits({
      get table() {
        return store.table;
      },
      get offset() {
        return store.offset;
      },
      set offset(at: number) {
        store.offset = at;
      },
      get formIndex() {
        return store.formIndex;
      },
      set formIndex(at: number) {
        store.formIndex = at;
      },
      get total() {
        return store.total;
      },
      get tableTotal() {
        return store.tableTotal;
      },
      get firstShown() {
        return store.firstShown;
      },
      get lastShown() {
        return store.lastShown;
      },
      get formCount() {
        return store.formCount;
      },
      get failed() {
        return store.error !== null;
      },
      pageSize,
      reload: () => store.reload(),
      foundIds: () => store.foundIds(),
      show: (table, find, findName) => store.show(table, find, findName),
      settle: (page) => store.window.settle(page),
    });
  }

  // The parts' state, as the screens and the frame's stores read it.
  get formIndex(): number {
    return this.place.formIndex;
  }
  set formIndex(at: number) {
    this.place.formIndex = at;
  }
  get focusedAt(): number {
    return this.place.focusedAt;
  }
  set focusedAt(at: number) {
    this.place.focusedAt = at;
  }
  get formShown(): boolean {
    return this.place.formShown;
  }
  get scrollAsk(): number {
    return this.place.scrollAsk;
  }
  get scrollRow(): number | null {
    return this.place.scrollRow;
  }
  get busy(): Record<number, string> {
    return this.marks.busy;
  }
  get justChanged(): Record<number, true> {
    return this.marks.justChanged;
  }
  get departed(): number {
    return this.marks.departed;
  }
  get visiting(): number | null {
    return this.visits.visiting;
  }
  get visitStart(): VisitStart | null {
    return this.visits.start;
  }
  get filling(): FillQuestion | null {
    return this.filler.filling;
  }
  get filled(): { field: string; changed: number } | null {
    return this.filler.filled;
  }
  set filled(next: { field: string; changed: number } | null) {
    this.filler.filled = next;
  }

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
    return this.visits.running;
  }
  /** The record loop running now (the latest begun), or null. */
  get currentRun(): RecordRun | null {
    return this.visits.currentRun;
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
    return this.marks.isJustChanged(id);
  }

  /** True when the row can take changes: an exact id, and nobody else holding or editing it. */
  canEdit(row: Row): boolean {
    const id = safeId(row.id);
    return editableRow(row) && id !== null && !this.session.isLocked(id) && !this.marks.isBusy(id);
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
    this.filler.forget();
    this.undoable = null;
    this.visits.stop();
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
      this.visits.stop();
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
    this.marks.forget();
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
        await this.visits.read(table, visiting, current);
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
    this.place.scrollTo(this.focusedAt);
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
    this.place.scrollTo(position);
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
    this.place.scrollTo(null);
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
      this.place.formShown = true;
    } else {
      this.focusedAt = this.formPosition;
      this.place.formShown = false;
      this.place.scrollTo(this.focusedAt);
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
    this.place.scrollTo(null);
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
    this.filler.answer(false);
    this.visits.stop();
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

  markChanged(ids: unknown[]): void {
    this.marks.markChanged(ids);
  }

  markDeparted(ids: unknown[]): void {
    this.marks.markDeparted(ids);
  }

  markBusy(id: unknown, holder: string): void {
    this.marks.markBusy(id, holder);
  }

  markFreed(id: unknown): void {
    this.marks.markFreed(id);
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
    return this.visits.begin(table, leave);
  }

  /** Asks every running record loop to stop and waits until they have. */
  runEnded(): Promise<void> {
    return this.visits.ended();
  }

  /** Shows one record alone for a record loop; see `RecordVisits.visit`. */
  visit(table: string, id: number, nextId: number | null = null): Promise<{ found: boolean; next: Row | null }> {
    return this.visits.visit(table, id, nextId);
  }

  /** Ends visiting; see `RecordVisits.end`. */
  endVisits(id: number | null = null): Promise<void> {
    return this.visits.end(id);
  }

  // Filling a field over the found records.

  askFill(field: string, count: number, again: boolean): Promise<boolean> {
    return this.filler.ask(field, count, again);
  }

  answerFilling(answer: boolean): void {
    this.filler.answer(answer);
  }

  fill(field: string, formula: string, expect: number, label: string): Promise<number> {
    return this.filler.fill(field, formula, expect, label);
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
