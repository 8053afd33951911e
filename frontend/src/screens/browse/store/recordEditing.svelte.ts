// Making the person's changes and taking them back: a typed value put onto the version its typing began on,
// records marked for deleting, new records, Ctrl+Z, and the lock each change takes as it is made.
import type { Row, Value } from '../../../wire/protocol';
import { editableRow, safeVersion, sameValue, typedOnVersion, type TypedFrom } from '../../../values/rowValues';
import { HeldChanges } from './heldChanges.svelte';
import type { Pending } from './editTypes';

export class RecordEditing extends HeldChanges {
  private draftCounter = 0;

  edit(id: number, ident: string, value: Value, busy: boolean): void {
    if (this.lockedBy[id] !== undefined || busy) {
      // The value is not taken, and the typing it ends holds the record no longer.
      this.typing.end(id, ident);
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
    this.typing.open(id, ident, this.readNow(id, ident));
  }

  /**
   * The person typed the first key of a change to a field of a stored record: its lock is taken now, so that
   * others are kept out while the text is still being typed. The version the editor's text was read at is kept
   * for `edit` whoever holds the record: a first key while somebody else holds it is typed onto the text as it
   * was before their save, and must not go onto the version after it.
   */
  beginTyping(id: number, ident: string, busy: boolean): void {
    const now = this.readNow(id, ident);
    this.typing.begin(id, ident, now);
    if (!now) return;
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
    this.typing.end(id, ident);
    this.letGoWhenUnchanged(id);
  }

  /**
   * The version a typed value is saved against when the record has no pending change yet (`typedOnVersion`);
   * null when typing began nowhere the session knows of, and the value goes onto the version read now.
   */
  private typedOn(id: number, ident: string, row: Row | null): number | null {
    const began = this.typing.take(id, ident);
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

  removeDraft(key: string): void {
    this.drafts = this.drafts.filter((d) => d.key !== key);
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

  /** Puts a record's unsaved change back when it has none (its lock is taken again, as for any change). */
  keepHeld(id: number, entry: Pending): void {
    if (this.pending[id] !== undefined) return;
    this.pending[id] = { version: entry.version, values: { ...entry.values } };
    this.takeLock(id);
  }
}
