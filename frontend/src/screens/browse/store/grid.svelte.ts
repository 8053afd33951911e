// The grid store: one table's records as the browse screen shows them (the table, the find and the sort). Its
// parts hold the rest, and the screens ask each part for what it holds: the row window, the paging, the place
// the person is at and the moves between records, other people's marks, fills, the record loops' visits, the
// edit session and the leave guard.
import { engineClient } from '../../../engine/client';
import { toHostError } from '../../../engine/errors';
import { GridMarks } from './gridMarks.svelte';
import { GridFill } from './gridFill.svelte';
import { GridSelection } from './gridSelection.svelte';
import { RecordVisits } from './gridVisits.svelte';
import { GridPaging } from './gridPaging.svelte';
import type { FieldDef, FindInput, Row, Said, SortKey, TableDef, Value } from '../../../wire/protocol';
import { editableRow, safeId, sameValue } from '../../../values/rowValues';
import { pageHost, type Areas } from '../../../engine/host';
import { navigation } from '../../../app/window/navigation.svelte';
import { lockRenewal } from '../../../app/recordLeases';
import { panels } from '../../../app/panels.svelte';
import { exportFoundRecords } from './exportRecords';
import { variables } from '../../../app/variables.svelte';
import { findAgain } from '../../../app/findAgain.svelte';
import { RowPages } from './rowPages.svelte';
import { EditSession, type SaveOptions } from './editSession.svelte';
import { idsOf } from './recordIds';
import type { EditSite } from './editTypes';
import { recordName } from './stranding';
import { LeaveGuard } from './leaveGuard.svelte';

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
  sort = $state<SortKey[]>([]);
  find = $state.raw<FindInput | null>(null);
  findName = $state<string | null>(null);
  findSaid = $state.raw<Said | null>(null);
  leftOut = $state<string[]>([]);
  relatedTo = $state.raw<RelatedTo | null>(null);

  /** The page the counts follow and the pages read around it for scrolling. */
  readonly window = new RowPages(pageSize, keptPages);
  /** The person's unsaved changes, their locks, saving, conflicts and undo. */
  readonly session: EditSession;
  /** Holds a move away while changes are unsaved. */
  readonly guard: LeaveGuard;
  /** Reading the page, and turning to another. */
  readonly paging: GridPaging;
  /** The record the form shows, the row worked in last, the asks to bring a row into view, and the moves between records. */
  readonly place: GridSelection;
  /** Other people's work on the table shown. */
  readonly marks: GridMarks;
  /** Filling a field over the records found. */
  readonly filler: GridFill;
  /** The record loops running, and the record one of them shows alone. */
  readonly visits: RecordVisits;

  private opening: Promise<void> = Promise.resolve();
  /** Counts the opens and shows asked for, so that the latest wins over one still waiting. */
  private turns = 0;

  constructor() {
    // The parts see the store and each other through these, as they stand when they ask.
    const store = this;
    const editSite: EditSite = {
      get table() {
        return store.table;
      },
      get def() {
        return store.def;
      },
      get fields() {
        return store.fields;
      },
      get running() {
        return store.visits.running;
      },
      rowOf: (id) => store.window.rowOf(id),
      valueRead: (row, ident) => store.window.valueRead(row, ident),
      read: () => store.paging.read(),
      refreshKeepingEdits: () => store.paging.read(),
    };
    this.session = new EditSession(editSite);
    this.guard = new LeaveGuard({
      get dirty() {
        return store.session.dirty;
      },
      get running() {
        return store.visits.running;
      },
      runEnded: () => store.visits.ended(),
      save: () => store.session.save(),
      discard: () => store.session.discard(),
    });
    this.paging = new GridPaging(
      {
        get table() {
          return store.table;
        },
        get def() {
          return store.def;
        },
        set def(def: TableDef | null) {
          store.def = def;
          if (def) store.session.checkUndo(def);
        },
        get sort() {
          return store.sort;
        },
        get find() {
          return store.find;
        },
        window: this.window,
        get visits() {
          return store.visits;
        },
        get formIndex() {
          return store.place.formIndex;
        },
        set formIndex(at: number) {
          store.place.formIndex = at;
        },
        get formCount() {
          return store.place.formCount;
        },
        forgetLockHolders: () => store.session.forgetLockHolders(),
        changeHolder: () => store.session.changeHolder(),
        scrollTo: (row) => store.place.scrollTo(row),
        settlePanels: () => store.settlePanels(),
        watchShown: () => store.place.watchShown(),
      },
      pageSize,
    );
    this.place = new GridSelection({
      get table() {
        return store.table;
      },
      get find() {
        return store.find;
      },
      get sort() {
        return store.sort;
      },
      get page() {
        return store.window.page;
      },
      get rows() {
        return store.window.rows;
      },
      get total() {
        return store.window.total;
      },
      get drafts() {
        return store.session.drafts;
      },
      get paging() {
        return store.paging;
      },
      showAll: () => store.showAll(),
      settlePanels: () => store.settlePanels(),
      departed: (id) => store.marks.hasDeparted(id),
      nameOf: (id) => recordName(editSite, id),
    });
    this.marks = new GridMarks({
      ownChange: (id) => this.session.ownChanges.delete(id),
      holdsLock: (id) => (this.table !== null && this.session.holds(this.table, id)) || this.session.lockedBy[id] !== undefined,
      freed: (id) => this.session.freed(id),
    });
    this.filler = new GridFill({
      get table() {
        return store.table;
      },
      get find() {
        return store.find;
      },
      rowsRead: () => store.window.all(),
      reload: () => store.paging.reload(),
      ownChange: (id) => void store.session.ownChanges.add(id),
    });
    this.visits = new RecordVisits({
      get table() {
        return store.table;
      },
      get offset() {
        return store.paging.offset;
      },
      set offset(at: number) {
        store.paging.offset = at;
      },
      get formIndex() {
        return store.place.formIndex;
      },
      set formIndex(at: number) {
        store.place.formIndex = at;
      },
      get total() {
        return store.window.total;
      },
      get tableTotal() {
        return store.window.tableTotal;
      },
      get firstShown() {
        return store.paging.firstShown;
      },
      get lastShown() {
        return store.paging.lastShown;
      },
      get formCount() {
        return store.place.formCount;
      },
      get failed() {
        return store.paging.error !== null;
      },
      pageSize,
      reload: () => store.paging.reload(),
      foundIds: () => store.foundIds(),
      show: (table, find, findName) => store.show(table, find, findName),
      settle: (page) => store.window.settle(page),
    });
  }

  get fields(): FieldDef[] {
    return this.def?.fields ?? [];
  }
  get isFound(): boolean {
    return this.find !== null && this.find !== undefined;
  }

  /** What a cell shows: the pending value when the person typed one, else the value read. */
  cell(row: Row, ident: string): Value {
    return this.session.typed(safeId(row.id), ident) ?? this.window.valueRead(row, ident);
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
    if (this.visits.running) await this.visits.ended();
    if (turn !== this.turns) return;
    this.session.discard();
    this.forgetNotices();
    this.table = table;
    this.sort = [];
    this.paging.offset = 0;
    this.filler.forget();
    this.session.undoable = null;
    this.session.undoGone = null;
    this.visits.stop();
    this.session.restored = 0;
    this.session.undoError = null;
    this.find = null;
    this.findName = null;
    this.findSaid = null;
    this.leftOut = [];
    this.relatedTo = null;
    this.place.restart();
    this.def = null;
    this.window.page = null;
    this.window.pages = {};
    await this.paging.reload();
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
    if (switching && this.visits.running) await this.visits.ended();
    if (related === null && remember) findAgain.remember(table, find, findName);
    if (variables.uses(find)) await variables.ensure(table);
    // A later open or show asked while this one waited wins.
    if (turn !== this.turns) return;
    const leftOut = variables.emptyIn(table, find);
    const filled = variables.filled(table, find);
    if (switching) {
      this.sort = [];
      this.session.discard();
      this.forgetNotices();
      this.def = null;
      this.window.page = null;
      this.visits.stop();
    }
    this.table = table;
    this.window.pages = {};
    this.find = filled;
    this.findName = findName;
    this.findSaid = findSaid;
    this.leftOut = leftOut;
    this.relatedTo = related;
    this.paging.offset = 0;
    this.place.restart();
    this.session.undoable = null;
    this.session.undoGone = null;
    this.session.restored = 0;
    await this.paging.reload();
  }

  async showAll(): Promise<void> {
    if (!this.table) return;
    this.place.gone = null;
    this.find = null;
    this.findName = null;
    this.findSaid = null;
    this.leftOut = [];
    this.relatedTo = null;
    this.paging.offset = 0;
    this.place.formIndex = 0;
    await this.paging.reload();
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
      await this.paging.reload();
    }
    if (back.id !== null && back.id !== undefined) await this.place.showSaved(back.id);
    return back;
  }

  /** Forgets what other people did in the table shown: the next table starts without it. */
  private forgetNotices(): void {
    this.marks.forget();
    this.session.ownChanges.clear();
  }

  /** Saves the rows typed into panels for the form's record; false when one was refused. */
  private async settlePanels(): Promise<boolean> {
    if (panels.count === 0) return true;
    return panels.settle(this.table, safeId(this.place.currentRow?.id));
  }

  // Sorting.

  async toggleSort(ident: string): Promise<void> {
    const key = this.sort.find((k) => k.field === ident);
    this.sort = !key ? [{ field: ident, descending: false }] : !key.descending ? [{ field: ident, descending: true }] : [];
    await this.sortedFromTop();
  }

  // The sheet goes to the top when the sort is asked for, not when its first page comes in: over a large
  // table that takes seconds, and a sheet scrolled meanwhile stays where it was taken.
  private async sortedFromTop(): Promise<void> {
    this.paging.offset = 0;
    this.place.scrollTo(null);
    await this.paging.reload();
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
      await this.paging.reload();
    } catch (failure) {
      this.paging.error = toHostError(failure);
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
      this.paging.error = toHostError(failure);
      return null;
    }
  }

  // Editing: the edit session holds the changes; somebody else's edit holds a record, and the form follows the
  // drafts added and removed.

  edit(id: number, ident: string, value: Value): void {
    const holder = this.marks.busy[id];
    const row = this.window.rowOf(id);
    // A value refused because somebody else took the record while it was typed (heard of after its first key, so
    // that no lock of this page's was refused) says so, as a refused lock does, rather than vanishing unnoticed.
    if (holder !== undefined && this.session.lockedBy[id] === undefined && row && !sameValue(this.window.valueRead(row, ident), value)) {
      this.session.lockedBy[id] = holder;
    }
    this.session.edit(id, ident, value, holder !== undefined);
  }

  /** An editor opened on a field of a stored record: what is typed into it goes onto the version read now. */
  openTyping(id: number, ident: string): void {
    this.session.openTyping(id, ident);
  }

  /** The first key of a change typed into a field of a stored record. */
  beginTyping(id: number, ident: string): void {
    this.session.beginTyping(id, ident, this.marks.busy[id] !== undefined);
  }

  toggleDelete(id: number): void {
    this.session.toggleDelete(id, this.marks.busy[id] !== undefined);
  }

  addDraft(): string {
    const key = this.session.addDraft();
    this.place.gone = null;
    this.place.formIndex = this.window.rows.length + this.session.drafts.length - 1;
    return key;
  }

  removeDraft(key: string): void {
    this.session.removeDraft(key);
    this.place.formIndex = Math.min(this.place.formIndex, Math.max(0, this.place.formCount - 1));
  }

  /**
   * Saves; when the form showed a draft, the record that draft became stays the one shown, rather than
   * whichever record the re-read page puts at the draft's old place. That holds even when rows typed into
   * panels are refused afterwards, since the draft itself is in the file by then.
   */
  async saveShowingDraft(options: SaveOptions = {}): Promise<boolean> {
    const session = this.session;
    const key = this.place.currentDraft?.key;
    const at = key === undefined ? -1 : session.drafts.findIndex((d) => d.key === key);
    const before = session.lastInserted;
    const saved = await session.save(options);
    const landed = at >= 0 && session.lastInserted !== before && !session.drafts.some((d) => d.key === key);
    const id = landed ? session.lastInserted[at] : undefined;
    if (id !== undefined) await this.place.showSaved(id);
    return saved;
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
    this.window.page = null;
    this.window.pages = {};
  }
}

export const grid = new GridStore();

panels.attach({
  offerUndo: (table, ids) => grid.session.offerUndo(table, ids),
  refreshKeepingEdits: () => grid.paging.read(),
  currentForm: () => navigation.currentForm,
  showParent: async (row) => {
    if (row.form && (navigation.currentTable !== row.near || navigation.currentForm !== row.form)) navigation.openTable(row.near, row.form);
    if (grid.table !== row.near || safeId(grid.place.currentRow?.id) === row.parent) return;
    const at = grid.window.rows.findIndex((r) => safeId(r.id) === row.parent);
    if (at >= 0) await grid.place.showRecord(grid.paging.offset + at);
    else await grid.place.showSaved(row.parent);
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
          id: safeId(grid.place.currentRow?.id),
          offset: grid.paging.offset,
          busy: grid.paging.loading || grid.guard.leaving !== null || grid.visits.visiting !== null,
        }
      : null,
  reload: () => grid.paging.reload(),
  refreshKeepingEdits: () => grid.paging.read(),
  markChanged: (ids) => grid.marks.markChanged(ids),
  markDeparted: (ids) => grid.marks.markDeparted(ids),
  markBusy: (id, holder, yours) => grid.marks.markBusy(id, holder, yours),
  markFreed: (id) => grid.marks.markFreed(id),
  hasUnsavedEdits: () => grid.session.dirty,
  leaveThen: (going, stayed) => grid.guard.leaveThen(going, stayed),
  forget: () => grid.forget(),
  runEnded: () => grid.visits.ended(),
  restore: async (place) => {
    await grid.show(place.table, place.find, place.findName, (place.relatedTo as RelatedTo | null) ?? null, place.findSaid, false);
    grid.sort = [...place.sort];
    await grid.paging.turnTo(place.offset);
  },
  undoable: () => grid.session.undoable,
  undo: () => grid.session.undo(),
  showRow: (id) => grid.place.showRow(id),
};
