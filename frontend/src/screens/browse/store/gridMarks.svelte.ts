// Other people's work on the table shown: the records they hold or changed a moment ago, and how many of the
// records shown they took away. Each mark lasts a few seconds, and none outlives the table it was made for.
import { safeId } from '../../../values/rowValues';
import { idsOf } from './recordIds';
import { connection } from '../../../app/connection.svelte';

export const noticeLasts = 5_000;

/** What the marks ask of the grid they mark. */
export interface MarkSite {
  /** Takes an id out of the records this window's own saves changed; true when it was there. */
  ownChange(id: number): boolean;
  /** Whether this window holds the lock of a record, or knows who else does. */
  holdsLock(id: number): boolean;
  /** Somebody else's lock on a record was let go. */
  freed(id: number): void;
}

export class GridMarks {
  /** Who holds each record somebody else is working in, by record id. */
  busy = $state<Record<number, string>>({});
  justChanged = $state<Record<number, true>>({});
  departed = $state(0);
  /** The records somebody else deleted within the last few seconds. */
  private departedIds = new Set<number>();

  // Whether the maps by record id hold anything: drawing asks them for every record in view, and a map read by
  // an id it lacks keeps a signal for that id from then on.
  private marked = $derived({
    busy: Object.keys(this.busy).length > 0,
    justChanged: Object.keys(this.justChanged).length > 0,
  });
  /** Raised on every table switch: timers of marks about the former table then leave the new one alone. */
  private round = 0;

  constructor(private readonly site: MarkSite) {}

  /** Somebody else changed the record within the last few seconds. */
  isJustChanged(id: number): boolean {
    return this.marked.justChanged && this.justChanged[id] === true;
  }

  /** Somebody else holds the record. */
  isBusy(id: number): boolean {
    return this.marked.busy && this.busy[id] !== undefined;
  }

  /** Forgets every mark: the next table starts without them. */
  forget(): void {
    this.round++;
    this.busy = {};
    this.justChanged = {};
    this.departed = 0;
    this.departedIds.clear();
  }

  /** Somebody else deleted the record within the last few seconds. */
  hasDeparted(id: number): boolean {
    return this.departedIds.has(id);
  }

  private notOwn(ids: unknown[]): number[] {
    return idsOf(ids).filter((id) => !this.site.ownChange(id));
  }

  markChanged(ids: unknown[]): void {
    const round = this.round;
    for (const id of this.notOwn(ids)) {
      this.justChanged[id] = true;
      setTimeout(() => {
        if (round === this.round) delete this.justChanged[id];
      }, noticeLasts);
    }
  }

  markDeparted(ids: unknown[]): void {
    const theirs = this.notOwn(ids);
    const count = theirs.length;
    if (count === 0) return;
    const round = this.round;
    this.departed += count;
    for (const id of theirs) this.departedIds.add(id);
    setTimeout(() => {
      if (round !== this.round) return;
      this.departed = Math.max(0, this.departed - count);
      for (const id of theirs) this.departedIds.delete(id);
    }, noticeLasts);
  }

  /** `yours` is the engine's word that the lock is this person's (none from a host before it). */
  markBusy(id: unknown, holder: string, yours?: boolean): void {
    const n = safeId(id);
    // A lock of this person's own, heard late (the news of a link dialled again after a cut), never
    // stops her: the host gives her own locks to every page of hers.
    if (n === null || this.site.holdsLock(n) || connection.ownsLock(holder, yours)) return;
    this.busy[n] = holder;
  }

  markFreed(id: unknown): void {
    const n = safeId(id);
    if (n === null) return;
    delete this.busy[n];
    this.site.freed(n);
  }
}
