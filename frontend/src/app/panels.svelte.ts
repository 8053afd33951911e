// The panels store: rows typed into related-record panels and not yet saved, their record locks,
// saving each row on its own, deleting related records, and telling panels when their records moved.
import { engineClient } from '../engine/client';
import { HostError, toHostError } from '../engine/errors';
import type { Notice, RowEdit, Value } from '../wire/protocol';
import type { Areas } from '../engine/host';
import { RecordLeases, recordKey } from './recordLeases';
import { connection } from './connection.svelte';
import { safeId, safeVersion, sameValue } from '../values/rowValues';

/** Where a panel row belongs: the form's table, the relationship, the form's record and the related table. */
export interface Place {
  near: string;
  relationship: string;
  parent: number;
  far: string;
}

export interface HeldRow extends Place {
  key: string;
  id: number | null;
  version: number | null;
  values: Record<string, Value>;
  fills: Record<string, Value>;
  name: string;
  form: string | null;
  panel: string | null;
  refusal: HostError | null;
  saving: boolean;
  landed?: number;
}

/** A stored row as a panel hands it over: its values by field ident. */
export interface PanelRow {
  id: unknown;
  version: unknown;
  values: Record<string, Value>;
}

export interface StageOptions {
  key?: string;
  name?: string;
  fills?: Record<string, Value>;
  panel?: string | null;
}

export interface LostLock {
  holder: string;
  key: string;
  panel: string | null;
}

/** What the store asks of the grid store, which links itself in (the grid also uses this store). */
export interface GridLink {
  offerUndo(table: string, ids: number[]): void;
  refreshKeepingEdits(): Promise<void>;
  currentForm(): string | null;
  /** Brings the form's record of a held row into view, when the grid shows its table. */
  showParent(row: HeldRow): Promise<void>;
}

const nothing: Value = { type: 'null' };

/** The start every key of a place shares. */
export function placePrefix(place: Place): string {
  return `${place.near}|${place.relationship}|${place.parent}|`;
}

/** The key of a held row: its place and the record id, or "new" for the place's new row. */
export function placeKey(place: Place, id: number | null): string {
  return placePrefix(place) + (id === null ? 'new' : String(id));
}

export function samePlace(a: Place, b: Place): boolean {
  return a.near === b.near && a.relationship === b.relationship && a.parent === b.parent && a.far === b.far;
}

export class PanelsStore {
  held = $state<Record<string, HeldRow>>({});
  lockedBy = $state<Record<string, string>>({});
  busy = $state<Record<string, string>>({});
  lost = $state<Record<string, LostLock>>({});
  reveal = $state<string | null>(null);
  savedNotDiscarded = $state<{ name: string; far: string }[]>([]);
  moved = $state<Record<string, number>>({});
  focusNew = $state<string | null>(null);

  private leases = new RecordLeases((table, id, holder) => this.lockLost(table, id, holder));
  private echoes = new Set<string>();
  private inFlight = new Map<string, Promise<boolean>>();
  private watchers = new Map<string, number>();
  private sentCount = 0;
  private link: GridLink | null = null;

  attach(link: GridLink | null): void {
    this.link = link;
  }

  get unsent(): HeldRow[] {
    return Object.values(this.held).filter((r) => r.landed === undefined);
  }
  get count(): number {
    return this.unsent.length;
  }
  get refused(): HeldRow[] {
    return this.unsent.filter((r) => r.refusal !== null);
  }
  get sending(): boolean {
    return this.inFlight.size > 0;
  }

  /** Waits until no row is on its way. */
  async settling(): Promise<void> {
    while (this.inFlight.size > 0) await Promise.allSettled([...this.inFlight.values()]);
  }

  // Typing.

  stage(place: Place, row: PanelRow | null, ident: string, value: Value, options: StageOptions = {}): void {
    let id: number | null = null;
    let version: number | null = null;
    if (row) {
      id = safeId(row.id);
      version = safeVersion(row.version);
      // A record the page cannot name exactly is never edited, so no other record is touched by mistake.
      if (id === null || version === null) return;
      const record = recordKey(place.far, id);
      if (this.lockedBy[record] !== undefined || this.busy[record] !== undefined) return;
    }
    const key = options.key ?? placeKey(place, id);
    const entry = this.held[key];
    if (entry && (entry.saving || entry.landed !== undefined)) return;
    if (row && sameValue(row.values[ident] ?? nothing, value)) {
      if (entry && entry.values[ident] !== undefined) {
        delete entry.values[ident];
        if (Object.keys(entry.values).length === 0) this.abandon(key);
      }
      return;
    }
    const form = this.link?.currentForm() ?? null;
    if (entry) {
      entry.values[ident] = value;
      if (options.name !== undefined) entry.name = options.name;
      if (options.panel !== undefined) entry.panel = options.panel;
      entry.form = form;
      if (entry.refusal?.kind === 'stale' && version !== null) entry.version = version;
      entry.refusal = null;
    } else {
      this.held[key] = {
        ...place,
        key,
        id,
        version,
        values: { [ident]: value },
        fills: row ? {} : { ...(options.fills ?? {}) },
        name: options.name ?? '',
        form,
        panel: options.panel ?? null,
        refusal: null,
        saving: false,
      };
    }
    if (id !== null) this.leases.take(place.far, id);
  }

  /** The row takes the version read now, loses its refusal and is saved again. */
  async keepMine(key: string, version: number): Promise<boolean> {
    const entry = this.held[key];
    if (!entry || entry.saving) return false;
    entry.version = version;
    entry.refusal = null;
    return this.save(key);
  }

  /** Drops a row's typed values and lets go of its lock; never while it is saving or once saved. */
  abandon(key: string): void {
    const entry = this.held[key];
    if (!entry || entry.saving || entry.landed !== undefined) return;
    delete this.held[key];
    this.releaseFor(entry);
  }

  // Locks.

  /** Lets go of a row's lock unless another unsaved row of the same record still needs it. */
  private releaseFor(row: HeldRow): void {
    if (row.id === null) return;
    const id = row.id;
    if (this.unsent.some((r) => r.far === row.far && r.id === id)) return;
    this.leases.release(row.far, id);
  }

  private lockLost(table: string, id: number, holder: string): void {
    const record = recordKey(table, id);
    this.lockedBy[record] = holder;
    for (const row of this.unsent) {
      if (row.far !== table || row.id !== id || row.saving) continue;
      delete this.held[row.key];
      this.lost[record] = { holder, key: row.key, panel: row.panel };
    }
  }

  // Saving.

  /** Saves one row; true when it is saved or has nothing to save. A row is never saved twice at once. */
  save(key: string): Promise<boolean> {
    const going = this.inFlight.get(key);
    if (going) return going;
    const entry = this.held[key];
    if (!entry || entry.landed !== undefined) return Promise.resolve(true);
    if (Object.keys(entry.values).length === 0) {
      this.abandon(key);
      return Promise.resolve(true);
    }
    const edit: RowEdit =
      entry.id === null
        ? { edit: 'insert', values: { ...entry.fills, ...entry.values } }
        : { edit: 'update', id: entry.id, version: entry.version ?? 0, values: { ...entry.values } };
    entry.saving = true;
    entry.refusal = null;
    const far = entry.far;
    const run = this.commitRow(key, far, edit).finally(() => this.inFlight.delete(key));
    this.inFlight.set(key, run);
    return run;
  }

  private async commitRow(key: string, far: string, edit: RowEdit): Promise<boolean> {
    try {
      const outcome = await engineClient().commit(far, [edit]);
      const inserted: number[] = [];
      for (const raw of outcome.inserted ?? []) {
        const n = safeId(raw);
        if (n !== null) inserted.push(n);
      }
      const entry = this.held[key];
      const id = entry?.id ?? null;
      if (id !== null) this.echoes.add(recordKey(far, id));
      for (const n of inserted) this.echoes.add(recordKey(far, n));
      // The engine frees the caller's locks on the table with every commit: the other rows take theirs again.
      this.leases.dropTable(far);
      for (const other of this.unsent) if (other.key !== key && other.far === far && other.id !== null) this.leases.take(far, other.id);
      if (entry) {
        entry.landed = inserted[0] ?? id ?? -1;
        entry.saving = false;
      }
      this.raise(far);
      void this.link?.refreshKeepingEdits();
      delete this.held[key];
      return true;
    } catch (failure) {
      const error = toHostError(failure);
      const entry = this.held[key];
      if (entry) {
        entry.saving = false;
        entry.refusal = error;
      }
      if (error.kind === 'stale') this.raise(far);
      return false;
    }
  }

  /** Saves every unsaved row, one commit at a time; true when all saved. */
  async saveAll(): Promise<boolean> {
    let all = true;
    for (const row of this.unsent) if (!(await this.save(row.key))) all = false;
    return all;
  }

  /** Saves the rows typed for one form record; true at once when either is unknown. */
  async settle(near: string | null, parent: number | null): Promise<boolean> {
    if (near === null || parent === null) return true;
    let all = true;
    for (const row of this.unsent) if (row.near === near && row.parent === parent && !(await this.save(row.key))) all = false;
    return all;
  }

  /** Sends a new row on under a key of its own, so that the place's new row is blank again. */
  sendNew(key: string): { key: string; going: Promise<boolean> } {
    const entry = this.held[key];
    if (!entry || entry.id !== null || entry.saving) return { key, going: Promise.resolve(true) };
    const sent = `${placePrefix(entry)}sent-${++this.sentCount}`;
    delete this.held[key];
    this.held[sent] = { ...entry, key: sent };
    return { key: sent, going: this.save(sent) };
  }

  /** Drops every unsaved row; rows already on their way that then land are reported back. */
  async discardAll(): Promise<{ name: string; far: string }[]> {
    const waiting: { key: string; name: string; far: string; going: Promise<boolean> }[] = [];
    for (const row of Object.values(this.held)) {
      const going = this.inFlight.get(row.key);
      if (row.saving && going) waiting.push({ key: row.key, name: row.name, far: row.far, going });
      else if (!row.saving) {
        delete this.held[row.key];
        this.releaseFor(row);
      }
    }
    const landed: { name: string; far: string }[] = [];
    for (const w of waiting) {
      if (await w.going) landed.push({ name: w.name, far: w.far });
      else this.abandon(w.key);
    }
    if (landed.length) this.savedNotDiscarded = [...this.savedNotDiscarded, ...landed];
    return landed;
  }

  dismissSavedNotDiscarded(): void {
    this.savedNotDiscarded = [];
  }

  // Deleting and putting back.

  /** Deletes one related record; null when done, else the refusal. */
  async remove(place: Place, id: number, version: number): Promise<HostError | null> {
    const key = placeKey(place, id);
    const entry = this.held[key];
    if (entry && !entry.saving) {
      delete this.held[key];
      this.releaseFor(entry);
    }
    try {
      await engineClient().commit(place.far, [{ edit: 'delete', id, version }]);
      this.echoes.add(recordKey(place.far, id));
      this.leases.dropTable(place.far);
      for (const other of this.unsent) if (other.far === place.far && other.id !== null) this.leases.take(place.far, other.id);
      this.link?.offerUndo(place.far, [id]);
      this.raise(place.far);
      void this.link?.refreshKeepingEdits();
      return null;
    } catch (failure) {
      const error = toHostError(failure);
      if (error.kind === 'stale') this.raise(place.far);
      return error;
    }
  }

  putBack(table: string, ids: number[]): void {
    for (const id of ids) this.echoes.add(recordKey(table, id));
    this.raise(table);
  }

  // Showing.

  async show(key: string): Promise<void> {
    const entry = this.held[key];
    if (!entry) return;
    await this.link?.showParent(entry);
    this.reveal = key;
  }

  watch(table: string): void {
    this.watchers.set(table, (this.watchers.get(table) ?? 0) + 1);
  }

  unwatch(table: string): void {
    const n = (this.watchers.get(table) ?? 0) - 1;
    if (n > 0) this.watchers.set(table, n);
    else this.watchers.delete(table);
  }

  private raise(table: string): void {
    this.moved[table] = (this.moved[table] ?? 0) + 1;
  }

  /** Takes a notice; true when a panel shows the table of a row that moved, so the grid re-reads too. */
  noticed(notice: Notice): boolean {
    switch (notice.notice) {
      case 'row_changed':
      case 'row_deleted': {
        const id = safeId(notice.id);
        if (id !== null && this.echoes.delete(recordKey(notice.table, id))) return false;
        this.raise(notice.table);
        return this.watchers.has(notice.table);
      }
      case 'record_busy': {
        const id = safeId(notice.id);
        if (id === null) return false;
        const record = recordKey(notice.table, id);
        // Her own lock heard late (after a cut) never stops her: the host gives it to every page of hers.
        if (!this.leases.has(notice.table, id) && this.lockedBy[record] === undefined && !connection.ownsLock(notice.holder, notice.yours))
          this.busy[record] = notice.holder;
        return false;
      }
      case 'record_freed': {
        const id = safeId(notice.id);
        if (id === null) return false;
        const record = recordKey(notice.table, id);
        delete this.busy[record];
        delete this.lockedBy[record];
        delete this.lost[record];
        return false;
      }
      default:
        return false;
    }
  }

  async rereadAll(): Promise<void> {
    for (const table of this.watchers.keys()) this.raise(table);
  }

  holder(table: string, id: number): string | null {
    const record = recordKey(table, id);
    return this.lockedBy[record] ?? this.busy[record] ?? null;
  }

  forgetLost(table: string, id: number): void {
    delete this.lost[recordKey(table, id)];
  }

  /** The page is going away: every lock its rows hold is given back. */
  letGoOfLocks(): void {
    this.leases.releaseAll();
  }

  /** Empties the store without a request: the window is leaving its database. */
  forget(): void {
    this.leases.forget();
    this.held = {};
    this.lockedBy = {};
    this.busy = {};
    this.lost = {};
    this.reveal = null;
    this.savedNotDiscarded = [];
    this.focusNew = null;
    this.echoes.clear();
    this.inFlight.clear();
  }
}

export const panels = new PanelsStore();

/** The panels as the frame's stores reach them. */
export const panelsArea: Areas['panels'] = { noticed: (notice) => panels.noticed(notice), rereadAll: () => panels.rereadAll() };
