// The grid's edit session: the person's unsaved changes to the table shown (typed values, deletions, new
// records), the record locks they hold, saving them in one commit, the conflicts a stale save leaves, and
// putting deleted records back. Built in layers, each in a file of its own: the changes held and their locks
// (`heldChanges`), making and taking them back (`recordEditing`), putting deleted records back
// (`deletedUndo`), saving (`changeSaving`); here the conflicts and the session's ends.
import { safeVersion } from '../../../values/rowValues';
import { panels } from '../../../app/panels.svelte';
import { connection } from '../../../app/connection.svelte';
import { ChangeSaving } from './changeSaving.svelte';
import { nothing } from './heldChanges.svelte';
import type { Stranded } from './stranding';
import type { Conflict, ConflictField, Draft, EditSite, Pending, SaveOptions } from './editTypes';

export type { Conflict, ConflictField, Draft, EditSite, Pending, SaveOptions, Stranded };

export class EditSession extends ChangeSaving {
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

  /** Drops a record's unsaved change and deletion mark, and lets go of its lock. */
  letGoOf(id: number): void {
    if (this.pending[id] !== undefined || this.deleting[id] !== undefined) this.takeTheirs(id);
  }

  // The session's ends.

  /** Drops every unsaved change and lets go of every lock. */
  discard(): void {
    this.typing.forget();
    this.releaseAll();
    this.clear();
    void panels.discardAll();
  }

  /** The page is going away: every lock it holds is given back, so that nobody waits for its lease to lapse. */
  letGoOfLocks(): void {
    this.typing.forget();
    this.releaseAll();
  }

  /** Drops everything without a request: the window is leaving its database. */
  forget(): void {
    this.typing.forget();
    this.leases.forget();
    panels.forget();
    this.clear();
    this.answerStranding(false);
    this.undoable = null;
    this.savedOutOfSight = 0;
    this.storedLate = null;
  }
}
