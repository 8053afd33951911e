// The relationships store: the database's relationships ("joins" to the person), read once and shared
// by every screen that follows or designs them; read again after a change of the schema.
import { engineClient } from '../engine/client';
import type { Related } from '../wire/protocol';
import { farOf, relationshipsIn, relationshipsOf, type FarSide } from './relationshipSides';

class RelationshipsStore {
  all = $state.raw<Related[]>([]);
  /** True once a read has ended, whether it read anything or not. */
  loaded = $state(false);
  /** Why the last read failed, or null. */
  error = $state.raw<unknown>(null);
  #turn = 0;
  #reading: Promise<void> | null = null;

  /** Reads the relationships; a failure leaves the list empty and keeps the failure. */
  load(): Promise<void> {
    const turn = ++this.#turn;
    const reading = (async () => {
      let all: Related[] = [];
      let error: unknown = null;
      try {
        all = relationshipsIn(await engineClient().relationships());
      } catch (failure) {
        error = failure;
      }
      // A read that a later one or a reset overtook says nothing.
      if (turn !== this.#turn) return;
      this.all = all;
      this.error = error;
      this.loaded = true;
    })();
    this.#reading = reading;
    void reading.finally(() => {
      if (this.#reading === reading) this.#reading = null;
    });
    return reading;
  }

  /** Reads the relationships unless they are read or being read. */
  ensure(): Promise<void> {
    if (this.#reading) return this.#reading;
    return this.loaded ? Promise.resolve() : this.load();
  }

  /** Reads again when anything was read or asked for; a store nobody used stays unread. */
  refresh(): Promise<void> {
    return this.loaded || this.#reading ? this.load() : Promise.resolve();
  }

  /** The relationship of exactly that name, or null. */
  named(name: string): Related | null {
    return this.all.find((r) => r.name === name) ?? null;
  }

  /** The relationships with a side on the table, in the engine's order (by name). */
  forTable(table: string): Related[] {
    return relationshipsOf(this.all, table);
  }

  /** The side the named relationship reaches from the table, or null when there is none. */
  fromTable(name: string, table: string): FarSide | null {
    const r = this.named(name);
    return r ? farOf(r, table) : null;
  }

  /** Forgets what was read (another database, or a test). */
  reset(): void {
    this.#turn++;
    this.#reading = null;
    this.all = [];
    this.loaded = false;
    this.error = null;
  }
}

export const relationships = new RelationshipsStore();
