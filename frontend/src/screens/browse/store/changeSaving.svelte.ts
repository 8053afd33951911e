// Saving the person's changes in one commit: the edits it sends, the question about related records it would
// strand, a host slow to answer, a refusal and its problems, and what the save took out of the person's sight.
import { engineClient } from '../../../engine/client';
import { errorSaid, HostError, toHostError } from '../../../engine/errors';
import { olderHostKey } from '../../../engine/versions';
import type { CommitOutcome, RowEdit, Value } from '../../../wire/protocol';
import { clockDefaults } from '../../../values/defaults';
import { safeId } from '../../../values/rowValues';
import { panels } from '../../../app/panels.svelte';
import { connection } from '../../../app/connection.svelte';
import { saveRefusal, type SaveRefusal } from './saveProblems';
import { strandedBy, strandedFrom, type Stranded } from './stranding';
import { idsOf } from './recordIds';
import { DeletedUndo } from './deletedUndo.svelte';
import type { SaveOptions } from './editTypes';

/** A save at a host that has had no answer for this long says that the host is not answering. */
export const hostSilentAfter = 4000;

/** The most records one reading of records by id answers. */
const mostRecordsRead = 1000;

export class ChangeSaving extends DeletedUndo {
  saveError = $state.raw<HostError | null>(null);
  // Kept with the failure it came from, so that it goes whenever the failure does.
  private refusal = $state.raw<{ error: HostError; refusal: SaveRefusal | null } | null>(null);
  /** Records the last save changed so that they left what the person may see: saved, and shown no more. */
  savedOutOfSight = $state(0);
  lastInserted = $state<number[]>([]);
  stranding = $state.raw<{ stranded: Stranded[] } | null>(null);
  /** The save under way has had no answer from the host for a while; the changes stay as they are meanwhile. */
  hostSilent = $state(false);
  /** When a save the host was slow to answer was stored, until the note is read. */
  storedLate = $state<Date | null>(null);

  private strandingAnswer: ((answer: boolean) => void) | null = null;

  /** The record the last save was refused for and every problem seen in it, when the refusal was about one. */
  get saveRefused(): SaveRefusal | null {
    return this.refusal && this.refusal.error === this.saveError ? this.refusal.refusal : null;
  }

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
      if (this.hostSilent) this.storedLate = await this.storedAt(table, edits, outcome);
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

  /**
   * When the host stored a save whose answer came late: the newest change stamp the host wrote on its records, as
   * the answer may come long after (a link that healed delivers it late); the answer's own moment where the table
   * keeps no stamps or they cannot be read.
   */
  private async storedAt(table: string, edits: RowEdit[], outcome: CommitOutcome): Promise<Date> {
    const ids = [...outcome.inserted, ...edits.flatMap((e) => (e.edit === 'update' ? [e.id] : []))]
      .map((id) => safeId(id))
      .filter((id): id is number => id !== null)
      .slice(0, mostRecordsRead);
    try {
      const read = ids.length > 0 ? await engineClient().records(table, ids) : null;
      const stamps = (read?.rows ?? []).flatMap((r) => (r.audit?.updated_at ? [r.audit.updated_at] : [])).sort();
      const newest = stamps.at(-1);
      const at = newest ? new Date(`${newest.replace(' ', 'T')}Z`) : null;
      if (at && !Number.isNaN(at.getTime())) return at;
    } catch {
      // Nothing more is known than when the answer came.
    }
    return new Date();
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

  /** The note about records saved out of sight was read. */
  dismissOutOfSight(): void {
    this.savedOutOfSight = 0;
  }

  /** Drops the unsaved changes, what the locks said and the last save's failure, keeping the locks themselves. */
  protected override clear(): void {
    super.clear();
    this.saveError = null;
  }
}
