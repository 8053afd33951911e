// The find-again store: the last find shown for each table of each database, to start the next find from.
import type { FindInput } from '../wire/protocol';
import { app } from './appStore.svelte';
import { navigation } from './window/navigation.svelte';

export interface KeptFind {
  table: string;
  find: FindInput;
  name: string | null;
}

export class FindAgainStore {
  private kept = $state.raw<Record<string, KeptFind>>({});

  /** Finds of one database never answer for another that has a table of the same ident. */
  private keyOf(table: string): string {
    return JSON.stringify([app.report?.database ?? '', table]);
  }

  remember(table: string, find: FindInput | null, name: string | null): void {
    if (find === null || find === undefined) return;
    this.kept = { ...this.kept, [this.keyOf(table)]: { table, find, name } };
  }

  lastFor(table: string): KeptFind | null {
    return this.kept[this.keyOf(table)] ?? null;
  }

  /** Opens the find screen of the table starting from its last find; false when there is none. */
  open(table: string, form: string | null = null): boolean {
    if (!this.lastFor(table)) return false;
    navigation.show({ screen: 'find', table, form });
    return true;
  }
}

export const findAgain = new FindAgainStore();
