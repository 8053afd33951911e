// The grid store: one table's records as the browse screen shows them, the person's unsaved changes,
// the record locks those changes hold, saving them in one commit, and settling other people's changes.
import { engineClient } from '../../engine/client';
import { HostError, toHostError } from '../../engine/errors';
import type { CommitOutcome, FieldDef, RecordEdit, Row, RowPage, Said, SortKey, TableDef, Value } from '../../engine/protocol';
import { schema } from '../../app/schema.svelte';
import { clockDefaults } from '../../values/defaults';
import { editableRow, safeId, safeVersion, sameValue } from './rowValues';
import { pagesOf } from './rowWindow';
import { neighbours } from '../../app/neighbours';
import { navigation } from '../../app/navigation.svelte';
import { lockRenewal, RecordLeases } from './recordLeases';
import { panels } from './panels.svelte';
import { relationshipsIn, type Relationship } from './relatedSides';
import { exportFilesApi } from '../../app/adapters';
import { exportFoundRecords } from './exportRecords';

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
  page = $state.raw<RowPage | null>(null);
  sort = $state<SortKey[]>([]);
  offset = $state(0);
  find = $state.raw<unknown>(null);
  findName = $state<string | null>(null);
  findSaid = $state.raw<Said | null>(null);
  leftOut = $state<string[]>([]);
  relatedTo = $state.raw<unknown>(null);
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

  // Where each field stands in a row's values. Pages read while scrolling hold the same columns, so the cells
  // that look values up here are not asked again for every new page.
  private columnList = $derived(this.page ? this.page.columns.join('\u0000') : null);
  private columnAt = $derived(new Map((this.columnList?.split('\u0000') ?? []).map((ident, at) => [ident, at])));

  private leases = new RecordLeases((table, id, holder) => this.lockLost(table, id, holder));
  private ownChanges = new Set<number>();
  private draftCounter = 0;
  private readCount = 0;
  private pagesAsked = new Set<number>();
  private runs = 0;
  private strandingAnswer: ((answer: boolean) => void) | null = null;

  // Derived members.
  get fields(): FieldDef[] {
    return this.def?.fields ?? [];
  }
  get rows(): Row[] {
    return this.page?.rows ?? [];
  }
  get total(): number {
    return this.page?.total ?? 0;
  }
  get tableTotal(): number {
    return this.page?.table_total ?? 0;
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
    return this.runs > 0;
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
    const fromPage = this.page && this.page.offset === start ? this.page.rows : this.pages[start];
    return fromPage?.[index - start] ?? null;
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

  /** Shows a table with all its records, forgetting what the store held of the previous one. */
  async open(table: string): Promise<void> {
    await this.show(table, null, null);
  }

  async show(table: string, find: unknown, findName: string | null, findSaid: Said | null = null, leftOut: string[] = []): Promise<void> {
    if (table !== this.table) this.clearChanges(true);
    this.table = table;
    this.def = null;
    this.page = null;
    this.pages = {};
    this.find = find;
    this.findName = findName;
    this.findSaid = findSaid;
    this.leftOut = leftOut;
    this.relatedTo = null;
    this.sort = [];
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
    await this.reload();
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

  private async fetch(table: string, offset: number): Promise<RowPage> {
    return (await engineClient().rows(table, this.sort, offset, pageSize, this.find)) as RowPage;
  }

  /**
   * Asks for the pages that rows first .. end − 1 lie on and that are not read yet; the sheet calls it
   * as it scrolls. Pages far from the view are let go.
   */
  want(first: number, end: number): void {
    const table = this.table;
    if (!table || !this.page) return;
    const ticket = this.readCount;
    for (const start of pagesOf(first, Math.min(end, this.total), pageSize)) {
      if (start === this.page.offset || this.pages[start] || this.pagesAsked.has(start)) continue;
      this.pagesAsked.add(start);
      void this.fetch(table, start).then(
        (got) => {
          this.pagesAsked.delete(start);
          if (ticket !== this.readCount || this.table !== table) return;
          this.pages = this.keepNear({ ...this.pages, [start]: got.rows }, first);
        },
        () => this.pagesAsked.delete(start),
      );
    }
  }

  /** The kept pages, at most `keptPages`, dropping those farthest from `near` that hold no change. */
  private keepNear(pages: Record<number, Row[]>, near: number): Record<number, Row[]> {
    const starts = Object.keys(pages).map(Number);
    if (starts.length <= keptPages) return pages;
    starts.sort((a, b) => Math.abs(b - near) - Math.abs(a - near));
    const out = { ...pages };
    for (const start of starts.slice(0, starts.length - keptPages)) {
      const holdsChange = out[start]!.some((r) => {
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
    this.pages = { ...this.pages, [old.offset]: old.rows };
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
      await this.goTo(start);
      if (!this.showRow(id)) this.formIndex = Math.min(Math.max(0, position - this.offset), Math.max(0, this.formCount - 1));
    }
    this.focusedAt = position;
    this.scrollRow = position;
    this.scrollAsk++;
    return true;
  }

  async goTo(offset: number): Promise<void> {
    this.offset = Math.max(0, Math.floor(offset / pageSize) * pageSize);
    await this.reload();
    this.scrollRow = null;
    this.scrollAsk++;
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
    if (start !== this.offset || !this.page) await this.goTo(start);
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
      await this.previousPage();
      this.formIndex = Math.max(0, this.rows.length - 1);
    }
  }

  async nextRecord(): Promise<void> {
    if (!(await this.settlePanels())) return;
    if (this.formIndex < this.formCount - 1) this.formIndex++;
    else if (this.hasNext) {
      await this.nextPage();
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
      const path = await exportFilesApi().choose(`${this.def.display_name}.csv`);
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
    let listed: unknown;
    try {
      listed = await engineClient().relationships();
    } catch {
      return [];
    }
    const out: Stranded[] = [];
    for (const r of relationshipsIn(listed) as (Relationship & { from_many?: unknown; to_many?: unknown })[]) {
      if (r.from.table === r.to.table) continue;
      const mine = r.from.table === table ? { side: r.from, many: r.from_many, other: r.to } : r.to.table === table ? { side: r.to, many: r.to_many, other: r.from } : null;
      if (!mine || mine.many !== 'one') continue;
      for (const e of edits) {
        if (e.edit !== 'update' && e.edit !== 'delete') continue;
        const changed = e.edit === 'update' ? mine.side.fields.filter((f) => e.values?.[f] !== undefined) : [];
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
    this.busy = {};
    this.leaving = null;
    this.answerStranding(false);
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
    for (const id of this.notOwn(ids)) {
      this.justChanged[id] = true;
      setTimeout(() => delete this.justChanged[id], noticeLasts);
    }
  }

  markDeparted(ids: unknown[]): void {
    const count = this.notOwn(ids).length;
    if (count === 0) return;
    this.departed += count;
    setTimeout(() => (this.departed = Math.max(0, this.departed - count)), noticeLasts);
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
    this.leaving = { going, stayed };
  }

  async leaveSaving(): Promise<void> {
    const move = this.leaving;
    if (!move) return;
    if (await this.save()) {
      this.leaving = null;
      move.going();
    }
  }

  leaveDiscarding(): void {
    const move = this.leaving;
    this.leaving = null;
    this.discard();
    move?.going();
  }

  leaveStaying(): void {
    const move = this.leaving;
    this.leaving = null;
    move?.stayed();
  }

  /** Counts a record loop, for lost locks that keep changes; returns the function that ends it. */
  beginRun(): () => void {
    this.runs++;
    let ended = false;
    return () => {
      if (!ended) this.runs--;
      ended = true;
    };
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

// The frame's stores (news, back, closing) reach the grid through its neighbour seam.
neighbours.grid = {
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
    await grid.show(place.table, place.find, place.findName, place.findSaid);
    grid.sort = [...(place.sort as SortKey[])];
    await grid.goTo(place.offset);
  },
  undoable: () => grid.undoable,
  undo: () => grid.undo(),
  showRow: (id) => grid.showRow(id),
};
