// The grid's edit session: the person's unsaved changes to the table shown (typed values, deletions, new
// records), the record locks they hold, saving them in one commit, the conflicts a stale save leaves, and
// putting deleted records back.
import { engineClient } from '../../../engine/client';
import { errorSaid, HostError, toHostError } from '../../../engine/errors';
import { olderHostKey } from '../../../engine/versions';
import type { CommitOutcome, FieldDef, RowEdit, Row, TableDef, Value } from '../../../wire/protocol';
import { schema } from '../../../app/schema.svelte';
import { checkFormula } from '../../../formula';
import { clockDefaults } from '../../../values/defaults';
import { editableRow, safeId, safeVersion, sameValue, typedOnVersion, type TypedFrom } from '../../../values/rowValues';
import { RecordLeases } from '../../../app/recordLeases';
import { panels } from '../../../app/panels.svelte';
import { connection } from '../../../app/connection.svelte';
import { saveRefusal, type SaveRefusal } from './saveProblems';
import { strandedBy, strandedFrom, type Stranded } from './stranding';
import type { Conflict, ConflictField, Draft, EditSite, Pending, SaveOptions } from './editTypes';

export type { Conflict, ConflictField, Draft, EditSite, Pending, SaveOptions, Stranded };

const nothing: Value = { type: 'null' };

/** A save at a host that has had no answer for this long says that the host is not answering. */
export const hostSilentAfter = 4000;

/** The most records one reading of records by id answers. */
const mostRecordsRead = 1000;

export function idsOf(list: unknown[]): number[] {
  const out: number[] = [];
  for (const id of list) {
    const n = safeId(id);
    if (n !== null) out.push(n);
  }
  return out;
}

export class EditSession {
  pending = $state<Record<number, Pending>>({});
  deleting = $state<Record<number, number>>({});
  drafts = $state<Draft[]>([]);
  stale = $state<number[]>([]);
  lockedBy = $state<Record<number, string>>({});
  saving = $state(false);
  saveError = $state.raw<HostError | null>(null);
  // Kept with the failure it came from, so that it goes whenever the failure does.
  private refusal = $state.raw<{ error: HostError; refusal: SaveRefusal | null } | null>(null);
  undoable = $state.raw<{ ids: number[]; table?: string } | null>(null);
  // The design of the offer's table as its deleted records held it: each stored field's type.
  private undoShape: StoredShape | undefined;
  /**
   * Why Undo is not offered for the last delete: it took more records than the engine keeps for putting back, or
   * the design of the table changed since in a field those records held (in the designer or at another desk).
   */
  undoGone = $state.raw<{ key: 'grid.undoTooMany'; count: number } | { key: 'grid.undoDesignChanged'; table: string } | null>(null);
  restored = $state(0);
  /** Records the last save changed so that they left what the person may see: saved, and shown no more. */
  savedOutOfSight = $state(0);
  undoError = $state.raw<HostError | null>(null);
  lastInserted = $state<number[]>([]);
  stranding = $state.raw<{ stranded: Stranded[] } | null>(null);
  /** The save under way has had no answer from the host for a while; the changes stay as they are meanwhile. */
  hostSilent = $state(false);
  /** When a save the host was slow to answer was stored, until the note is read. */
  storedLate = $state<Date | null>(null);
  /** The records this window's own saves changed, so the news of them is not told as somebody else's. */
  readonly ownChanges = new Set<number>();

  // Which of the maps by record id hold anything. Drawing reads them for every record in view, and a map read
  // by an id it lacks keeps a signal for that id from then on; asking these first means that scrolling past a
  // million records nobody touched leaves nothing behind.
  readonly marked = $derived({
    pending: Object.keys(this.pending).length > 0,
    deleting: Object.keys(this.deleting).length > 0,
    lockedBy: Object.keys(this.lockedBy).length > 0,
  });

  private leases = new RecordLeases((table, id, holder) => this.lockLost(table, id, holder));
  private draftCounter = 0;
  /**
   * Where typing into a field of a stored record began: the record's version and the field's value then, by
   * record and field. The typed value reaches `edit` only when the cell is left, and by then somebody else may
   * have saved the record.
   */
  private begun = new Map<string, TypedFrom>();
  /**
   * The field of a stored record an editor was last opened on, with the record's version and the field's value
   * then: the editor's text is that value, so typing into it goes onto that version even when somebody else's save
   * lands between the opening and the first key.
   */
  private opened: { key: string; from: TypedFrom } | null = null;
  private strandingAnswer: ((answer: boolean) => void) | null = null;
  /** The unsaved cell changes in the order they were made, each with the value it replaced, for Ctrl+Z. */
  private made: { record: number | string; ident: string; before: Value | undefined }[] = [];
  /** The fields each calculated field's formula reads, by definition; null when it does not check. */
  private formulaUses = new WeakMap<TableDef, Map<string, string[] | null>>();

  constructor(private readonly site: EditSite) {}

  /** The changes of this table alone, without the rows typed into related-record panels. */
  get ownChangeCount(): number {
    return Object.keys(this.pending).length + Object.keys(this.deleting).length + this.drafts.length;
  }
  get changeCount(): number {
    return this.ownChangeCount + panels.count;
  }
  /** The record the last save was refused for and every problem seen in it, when the refusal was about one. */
  get saveRefused(): SaveRefusal | null {
    return this.refusal && this.refusal.error === this.saveError ? this.refusal.refusal : null;
  }
  get dirty(): boolean {
    return this.changeCount > 0;
  }
  get heldTables(): string[] {
    const names: string[] = [];
    const table = this.site.table;
    if (this.ownChangeCount > 0 && table) names.push(this.site.def?.display_name ?? schema.displayName(table));
    for (const row of panels.unsent) {
      const name = schema.displayName(row.far);
      if (!names.includes(name)) names.push(name);
    }
    return names;
  }

  /** The ids of the records whose locks the session holds in the table shown (a copy). */
  get held(): number[] {
    return this.site.table ? this.leases.idsIn(this.site.table) : [];
  }

  holds(table: string, id: number): boolean {
    return this.leases.has(table, id);
  }

  /** The person's value for a field of a record, or undefined when they typed none. */
  typed(id: number | null, ident: string): Value | undefined {
    return id === null || !this.marked.pending ? undefined : this.pending[id]?.values[ident];
  }

  isChanged(id: number, ident: string): boolean {
    return this.marked.pending && this.pending[id]?.values[ident] !== undefined;
  }

  isChanging(id: number): boolean {
    return this.marked.pending && this.pending[id] !== undefined;
  }

  isDeleting(id: number): boolean {
    return this.marked.deleting && this.deleting[id] !== undefined;
  }

  isLocked(id: number): boolean {
    return this.marked.lockedBy && this.lockedBy[id] !== undefined;
  }

  /** Whether a row holds a change the page must keep; null while nothing is changed, so no row need be asked. */
  changeHolder(): ((id: number) => boolean) | null {
    if (!(this.marked.pending || this.marked.deleting || this.stale.length > 0)) return null;
    return (id) => this.isChanging(id) || this.isDeleting(id) || this.stale.includes(id);
  }

  // Editing.

  edit(id: number, ident: string, value: Value, busy: boolean): void {
    if (this.lockedBy[id] !== undefined || busy) {
      // The value is not taken, and the typing it ends holds the record no longer.
      this.begun.delete(typingKey(id, ident));
      return;
    }
    const row = this.site.rowOf(id);
    if (row && !editableRow(row)) return;
    const typedOn = this.typedOn(id, ident, row);
    if (row && sameValue(this.site.valueRead(row, ident), value)) {
      const entry = this.pending[id];
      if (entry && entry.values[ident] !== undefined) {
        delete entry.values[ident];
        if (Object.keys(entry.values).length === 0) delete this.pending[id];
      }
      this.letGoWhenUnchanged(id);
      return;
    }
    const read = row ? safeVersion(row.version) : null;
    const version = this.stale.includes(id) && read !== null ? read : (this.pending[id]?.version ?? typedOn ?? read);
    if (version === null) return;
    this.takeLock(id);
    const entry = this.pending[id];
    this.made.push({ record: id, ident, before: entry?.values[ident] });
    if (entry) {
      entry.version = version;
      entry.values[ident] = value;
    } else this.pending[id] = { version, values: { [ident]: value } };
    this.stale = this.stale.filter((s) => s !== id);
  }

  /** An editor opened on a field of a stored record, showing the field as read now. */
  openTyping(id: number, ident: string): void {
    const from = this.readNow(id, ident);
    this.opened = from && { key: typingKey(id, ident), from };
  }

  /**
   * The person typed the first key of a change to a field of a stored record: its lock is taken now, so that
   * others are kept out while the text is still being typed. The version the editor's text was read at is kept
   * for `edit` whoever holds the record: a first key while somebody else holds it is typed onto the text as it
   * was before their save, and must not go onto the version after it.
   */
  beginTyping(id: number, ident: string, busy: boolean): void {
    const key = typingKey(id, ident);
    const opened = this.opened?.key === key ? this.opened.from : null;
    this.opened = null;
    const now = this.readNow(id, ident);
    if (!now) return;
    this.begun.set(key, opened ?? now);
    if (this.lockedBy[id] === undefined && !busy) this.takeLock(id);
  }

  /** The version of a stored record the page can edit and the field's value, as read now. */
  private readNow(id: number, ident: string): TypedFrom | null {
    const row = this.site.rowOf(id);
    const version = row && editableRow(row) ? safeVersion(row.version) : null;
    return row && version !== null ? { version, value: this.site.valueRead(row, ident) } : null;
  }

  /**
   * Typing into a field of a stored record ended leaving it as it was (Escape, or the same text kept): the lock
   * taken at its first key goes, and every other page hears the record is free, unless the record holds a change.
   */
  endTyping(id: number, ident: string): void {
    this.begun.delete(typingKey(id, ident));
    this.letGoWhenUnchanged(id);
  }

  /** Lets go of a record's lock when it holds no change and no field of it is being typed in. */
  private letGoWhenUnchanged(id: number): void {
    if (this.pending[id] !== undefined || this.deleting[id] !== undefined) return;
    const typing = `${id} `;
    for (const key of this.begun.keys()) if (key.startsWith(typing)) return;
    this.release(id);
  }

  /**
   * The version a typed value is saved against when the record has no pending change yet (`typedOnVersion`);
   * null when typing began nowhere the session knows of, and the value goes onto the version read now.
   */
  private typedOn(id: number, ident: string, row: Row | null): number | null {
    const key = typingKey(id, ident);
    const began = this.begun.get(key);
    this.begun.delete(key);
    const version = row ? safeVersion(row.version) : null;
    if (!began || !row || version === null) return null;
    return typedOnVersion(began, version, this.site.valueRead(row, ident));
  }

  toggleDelete(id: number, busy: boolean): void {
    if (this.lockedBy[id] !== undefined || busy) return;
    if (this.deleting[id] !== undefined) {
      delete this.deleting[id];
      this.letGoWhenUnchanged(id);
      return;
    }
    const row = this.site.rowOf(id);
    if (!row || !editableRow(row)) return;
    this.deleting[id] = safeVersion(row.version)!;
    this.takeLock(id);
  }

  addDraft(): string {
    const key = `new-${++this.draftCounter}`;
    this.drafts.push({ key, values: {}, made: Date.now() });
    return key;
  }

  editDraft(key: string, ident: string, value: Value): void {
    const draft = this.drafts.find((d) => d.key === key);
    if (!draft) return;
    this.made.push({ record: key, ident, before: draft.values[ident] });
    draft.values[ident] = value;
  }

  /** Whether an unsaved cell change is there to take back. */
  canTakeBack(): boolean {
    this.dropTakenBack();
    return this.made.length > 0;
  }

  /**
   * Takes back the last unsaved cell change still standing (Ctrl+Z): the cell shows what it showed before it, and
   * a record left as it was read lets go of its lock. False when there is none.
   */
  takeBack(): boolean {
    this.dropTakenBack();
    const last = this.made.pop();
    if (!last) return false;
    if (typeof last.record === 'string') {
      const draft = this.drafts.find((d) => d.key === last.record)!;
      if (last.before === undefined) delete draft.values[last.ident];
      else draft.values[last.ident] = last.before;
      return true;
    }
    const id = last.record;
    const entry = this.pending[id]!;
    if (last.before !== undefined) entry.values[last.ident] = last.before;
    else {
      delete entry.values[last.ident];
      if (Object.keys(entry.values).length === 0) delete this.pending[id];
      this.letGoWhenUnchanged(id);
    }
    return true;
  }

  /** Forgets the changes at the end of the list that no longer stand (saved, dropped, or their record gone). */
  private dropTakenBack(): void {
    for (let last = this.made.at(-1); last; last = this.made.at(-1)) {
      const standing =
        typeof last.record === 'string'
          ? this.drafts.some((d) => d.key === last!.record && d.values[last!.ident] !== undefined)
          : this.pending[last.record]?.values[last.ident] !== undefined;
      if (standing) return;
      this.made.pop();
    }
  }

  removeDraft(key: string): void {
    this.drafts = this.drafts.filter((d) => d.key !== key);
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
    const def = this.site.def;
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
    if (this.site.table) this.leases.take(this.site.table, id);
  }

  private lockLost(table: string, id: number, holder: string): void {
    if (table !== this.site.table) return;
    this.lockedBy[id] = holder;
    if (!this.site.running) {
      delete this.pending[id];
      delete this.deleting[id];
    }
  }

  private release(id: number): void {
    if (this.site.table) this.leases.release(this.site.table, id);
  }

  private releaseAll(): void {
    this.leases.releaseAll();
  }

  // Saving.

  /** The edits one save sends: inserts in draft order, then updates and deletes by ascending id. */
  edits(now: Date = new Date()): RowEdit[] {
    const edits: RowEdit[] = [];
    for (const draft of this.drafts) {
      const values: Record<string, Value> = {};
      for (const [ident, v] of clockDefaults(this.site.fields, new Date(draft.made ?? now.getTime()))) values[ident] = v;
      Object.assign(values, draft.values);
      edits.push({ edit: 'insert', values });
    }
    const ascending = (o: object) =>
      Object.keys(o)
        .map(Number)
        .sort((a, b) => a - b);
    for (const id of ascending(this.pending)) {
      if (this.deleting[id] !== undefined) continue;
      const entry = this.pending[id]!;
      edits.push({ edit: 'update', id, version: entry.version, values: { ...entry.values } });
    }
    for (const id of ascending(this.deleting)) edits.push({ edit: 'delete', id, version: this.deleting[id]! });
    return edits;
  }

  async save(options: SaveOptions = {}): Promise<boolean> {
    const table = this.site.table;
    if (options.table !== undefined && options.table !== table) return false;
    if (this.stranding) return false;
    if (!table) return true;
    if (!this.dirty) return true;
    if (this.saving) return false;
    if (this.ownChangeCount > 0) {
      const edits = this.edits();
      // The new records in the order of their inserts, for telling which one a refusal is about.
      const drafts = this.drafts.map((d) => d.key);
      if (!(await this.commitOwn(table, edits, drafts, options))) return false;
    }
    return panels.count > 0 ? panels.saveAll() : true;
  }

  /** Asks the person about records the edits would leave matching nothing; true to go on. */
  private async askStranding(stranded: Stranded[], options: SaveOptions): Promise<boolean> {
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

  /**
   * Commits the edits, asking the engine to refuse them when they would strand related records
   * (unless the person already said to save anyway); after such a refusal the person is asked, and
   * the same edits are sent again only when they say so. One request when nothing is stranded.
   */
  private async commitOwn(table: string, edits: RowEdit[], drafts: string[], options: SaveOptions): Promise<boolean> {
    this.saving = true;
    this.saveError = null;
    this.storedLate = null;
    try {
      let outcome: CommitOutcome;
      const asked = options.stranding?.answer !== true;
      try {
        outcome = await this.send(table, edits, asked);
      } catch (failure) {
        const stranded = asked ? await this.strandedOf(failure, table, edits) : null;
        if (stranded === null) throw failure;
        if (!(await this.askStranding(stranded, options))) return false;
        outcome = await this.send(table, edits, false);
      }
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
      this.clear();
      await this.site.read();
      this.savedOutOfSight = await this.outOfSight(table, edits);
      this.restored = 0;
      this.undoError = null;
      this.offerOwnUndo(deleted);
      return true;
    } catch (failure) {
      const error = toHostError(failure);
      this.saveError = error;
      this.refusal = { error, refusal: saveRefusal(error, edits, this.site.def, (edit, at) => this.recordOfEdit(edit, at, drafts)) };
      this.stale = idsOf(error.staleRows);
      if (this.stale.length) await this.site.refreshKeepingEdits();
      return false;
    } finally {
      this.saving = false;
    }
  }

  /** One commit request; at a desk, a host slow to answer is said to be so, and when it stored the save. */
  private async send(table: string, edits: RowEdit[], refuseStranding: boolean): Promise<CommitOutcome> {
    const silence = connection.remote ? setTimeout(() => (this.hostSilent = true), hostSilentAfter) : null;
    try {
      const outcome = await engineClient().commit(table, edits, refuseStranding);
      if (this.hostSilent) this.storedLate = new Date();
      return outcome;
    } finally {
      if (silence) clearTimeout(silence);
      this.hostSilent = false;
    }
  }

  /**
   * The stranded records a refused commit names, in the person's words; null for any other refusal.
   * A host older than the engine's own refusal cannot be asked for it: the records are then asked
   * after piece by piece, and an empty list lets the commit go on.
   */
  private async strandedOf(failure: unknown, table: string, edits: RowEdit[]): Promise<Stranded[] | null> {
    if (!(failure instanceof HostError)) return null;
    if (failure.stranded.length > 0) return strandedFrom(failure.stranded, edits, this.site);
    if (errorSaid(failure.cause)?.key !== olderHostKey) return null;
    return strandedBy(table, edits, this.site, (ident, values) => this.movesWith(ident, values));
  }

  /** The note that a slow save was stored was read. */
  dismissStoredLate(): void {
    this.storedLate = null;
  }

  /** The record an edit of a save stands for, with its whole values as the save would leave them. */
  private recordOfEdit(edit: RowEdit, at: number, drafts: string[]): { record: number | string; values: Record<string, Value> } | null {
    if (edit.edit === 'insert') {
      const key = drafts[at];
      return key === undefined ? null : { record: key, values: edit.values };
    }
    const id = edit.edit === 'update' ? safeId(edit.id) : null;
    const row = id === null ? null : this.site.rowOf(id);
    if (id === null || !row || edit.edit !== 'update') return null;
    const values: Record<string, Value> = {};
    for (const field of this.site.fields) values[field.ident] = this.site.valueRead(row, field.ident);
    return { record: id, values: { ...values, ...edit.values } };
  }

  /**
   * How many changed records the page read after the save no longer holds because the person may no longer
   * see them at all (a row filter they now fall outside), told apart from records that only moved away.
   */
  private async outOfSight(table: string, edits: RowEdit[]): Promise<number> {
    const gone = edits.flatMap((e) => (e.edit === 'update' && this.site.rowOf(e.id as number) === null ? [e.id as number] : []));
    if (gone.length === 0) return 0;
    // One reading of them all: the records the person may still see come back, the others do not.
    let seen = 0;
    try {
      for (let at = 0; at < gone.length; at += mostRecordsRead) {
        seen += (await engineClient().records(table, gone.slice(at, at + mostRecordsRead))).rows.length;
      }
    } catch {
      // Not known: nothing is said.
      return 0;
    }
    return gone.length - seen;
  }

  /** Drops every unsaved change and lets go of every lock. */
  discard(): void {
    this.begun.clear();
    this.opened = null;
    this.releaseAll();
    this.clear();
    void panels.discardAll();
  }

  /** The page is going away: every lock it holds is given back, so that nobody waits for its lease to lapse. */
  letGoOfLocks(): void {
    this.begun.clear();
    this.opened = null;
    this.releaseAll();
  }

  /** Drops everything without a request: the window is leaving its database. */
  forget(): void {
    this.begun.clear();
    this.opened = null;
    this.leases.forget();
    panels.forget();
    this.clear();
    this.answerStranding(false);
    this.undoable = null;
    this.savedOutOfSight = 0;
    this.storedLate = null;
  }

  /** Drops the unsaved changes and what the locks said, keeping the locks themselves. */
  private clear(): void {
    this.made = [];
    this.lockedBy = {};
    this.pending = {};
    this.deleting = {};
    this.drafts = [];
    this.stale = [];
    this.saveError = null;
  }

  /** Starts another round of reading: what the locks said of other holders is asked again. */
  forgetLockHolders(): void {
    this.lockedBy = {};
  }

  /** Somebody else's lock on a record is gone. */
  freed(id: number): void {
    delete this.lockedBy[id];
  }

  // Conflicts.

  get conflicts(): Conflict[] {
    return this.stale.map((rowId) => {
      const row = this.site.rowOf(rowId);
      const mine = this.pending[rowId]?.values ?? {};
      const fields: ConflictField[] = [];
      for (const [ident, value] of Object.entries(mine)) {
        const field = this.site.fields.find((f) => f.ident === ident);
        if (field) fields.push({ field, mine: value, theirs: row ? this.site.valueRead(row, ident) : nothing });
      }
      // A record's versions only rise, so one below the version the change was typed on was put back
      // by a restore; whoever saved it last saved it before that, perhaps the person typing now.
      const typedOn = this.pending[rowId]?.version ?? this.deleting[rowId];
      const now = row ? safeVersion(row.version) : null;
      const wentBack = typedOn !== undefined && now !== null && now < typedOn;
      const saver = row?.audit?.updated_by ?? null;
      const me = connection.remote?.signed_in_as ?? null;
      const ownSave = !wentBack && saver !== null && saver === me;
      return {
        rowId,
        by: wentBack || ownSave ? null : saver,
        ownSave,
        wentBack,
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
    const row = this.site.rowOf(id);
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
    this.undoGone = null;
    this.undoShape = storedShape(schema.definitions[table]);
    this.undoable = { ids, table };
  }

  /** The records marked for deleting in the unsaved changes. */
  get deletingCount(): number {
    return Object.keys(this.deleting).length;
  }

  // The engine keeps only the records deleted last for putting back: a larger delete is told so instead of offered.
  private offerOwnUndo(deleted: number[]): void {
    this.undoGone = deleted.length > keptForUndo ? { key: 'grid.undoTooMany', count: deleted.length } : null;
    this.undoShape = storedShape(this.site.def);
    this.undoable = deleted.length && deleted.length <= keptForUndo ? { ids: deleted } : null;
  }

  /**
   * Forgets the offer, saying why, when the design of its table changed in a field the deleted records held (a
   * type changed, a field gone); a field added or renamed leaves it standing. Answers whether the offer stands.
   */
  checkUndo(def: TableDef): boolean {
    const offer = this.undoable;
    const held = this.undoShape;
    if (!offer || !held || def.ident !== (offer.table ?? this.site.table)) return true;
    const now = storedShape(def);
    if (now && Object.entries(held).every(([ident, type]) => now[ident] === type)) return true;
    this.undoable = null;
    this.restored = 0;
    this.undoError = null;
    this.undoGone = { key: 'grid.undoDesignChanged', table: def.display_name };
    return false;
  }

  /** The note about records saved out of sight was read. */
  dismissOutOfSight(): void {
    this.savedOutOfSight = 0;
  }

  dismissUndo(): void {
    this.undoable = null;
    this.restored = 0;
    this.undoError = null;
    this.undoGone = null;
  }

  /** Forgets the offer to put records back and what the last one did (another table or find is shown). */
  forgetUndo(): void {
    this.undoable = null;
    this.restored = 0;
    this.undoGone = null;
  }

  async undo(): Promise<boolean> {
    const offer = this.undoable;
    const shown = this.site.table;
    if (!shown || !offer || this.saving) return false;
    this.saving = true;
    this.undoError = null;
    try {
      const table = offer.table ?? shown;
      // A change of the design not yet heard of (at another desk a moment ago) is found before the records go back.
      if (this.undoShape && !this.checkUndo(await schema.describe(table, true))) return false;
      await engineClient().restoreDeleted(table, offer.ids);
      this.undoable = null;
      if (table === this.site.table) {
        for (const id of offer.ids) this.ownChanges.add(id);
        await this.site.read();
      } else {
        panels.putBack(table, offer.ids);
        await this.site.refreshKeepingEdits();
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
}

/** How many deleted records the engine keeps for putting back, the most recent first. */
export const keptForUndo = 500;

/** Each stored field's type, by ident, as written: what a deleted record held. */
type StoredShape = Record<string, string>;

function storedShape(def: TableDef | null | undefined): StoredShape | undefined {
  if (!def) return undefined;
  const shape: StoredShape = {};
  for (const f of def.fields) if (!f.calculated && !f.summarises) shape[f.ident] = JSON.stringify(f.field_type);
  return shape;
}

function typingKey(id: number, ident: string): string {
  return `${id} ${ident}`;
}

function startingValue(field: FieldDef): Value | null {
  const d = field.default_value;
  return d && d.default === 'value' ? d.value : null;
}
