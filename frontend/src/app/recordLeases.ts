// The record locks one store holds: taking them, renewing them while held, and letting them go.
import { engineClient } from '../engine/client';

/** An engine lock lasts 60 s unless renewed; renewing every 20 s survives two missed rounds. */
export const lockRenewal = 20_000;

/** The key of a record across tables: the table ident, a space and the id. */
export function recordKey(table: string, id: number): string {
  return `${table} ${id}`;
}

interface Held {
  table: string;
  id: number;
}

/**
 * A set of record locks with one renewal timer. `lost` is told when the engine answers that somebody
 * else holds a lock this set wanted or held; the key has already left the set by then.
 */
export class RecordLeases {
  private readonly held = new Map<string, Held>();
  private timer: ReturnType<typeof setInterval> | null = null;

  constructor(private readonly lost: (table: string, id: number, holder: string) => void) {}

  get size(): number {
    return this.held.size;
  }

  has(table: string, id: number): boolean {
    return this.held.has(recordKey(table, id));
  }

  /** The ids held in one table, in the order they were taken. */
  idsIn(table: string): number[] {
    return [...this.held.values()].filter((h) => h.table === table).map((h) => h.id);
  }

  /** Takes the lock unless it is held or being taken; a failed request only forgets it. */
  take(table: string, id: number): void {
    const key = recordKey(table, id);
    if (this.held.has(key)) return;
    this.held.set(key, { table, id });
    engineClient()
      .lockRecord(table, id)
      .then(
        (answer) => {
          if (!this.held.has(key)) return;
          const { yours, holder } = answer;
          if (yours) this.startRenewing();
          else this.lose(key, holder);
        },
        () => {
          this.held.delete(key);
          this.stopWhenEmpty();
        },
      );
  }

  /** Lets go of one lock, without waiting for the engine's answer. */
  release(table: string, id: number): void {
    const key = recordKey(table, id);
    if (!this.held.delete(key)) return;
    void engineClient()
      .unlockRecord(table, id)
      .catch(() => undefined);
    this.stopWhenEmpty();
  }

  releaseAll(): void {
    for (const { table, id } of [...this.held.values()]) this.release(table, id);
    this.stopWhenEmpty();
  }

  /** Forgets the locks of a table without a request: a successful commit has freed them already. */
  dropTable(table: string): void {
    for (const [key, h] of [...this.held]) if (h.table === table) this.held.delete(key);
    this.stopWhenEmpty();
  }

  /** Forgets every lock without a request: the window is leaving its database. */
  forget(): void {
    this.held.clear();
    this.stopWhenEmpty();
  }

  private lose(key: string, holder: string): void {
    const h = this.held.get(key);
    if (!h) return;
    this.held.delete(key);
    this.stopWhenEmpty();
    this.lost(h.table, h.id, holder);
  }

  private startRenewing(): void {
    if (this.timer || this.held.size === 0) return;
    this.timer = setInterval(() => void this.renew(), lockRenewal);
  }

  private stopWhenEmpty(): void {
    if (this.held.size > 0 || !this.timer) return;
    clearInterval(this.timer);
    this.timer = null;
  }

  private async renew(): Promise<void> {
    this.stopWhenEmpty();
    for (const [key, { table, id }] of [...this.held]) {
      try {
        const answer = await engineClient().lockRecord(table, id);
        if (!answer.yours) this.lose(key, answer.holder);
      } catch {
        // The next round tries again; the engine's lease outlasts two missed renewals.
      }
    }
  }
}
