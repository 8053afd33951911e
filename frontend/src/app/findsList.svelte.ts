// The saved finds of each table, and the saved worksheets, as the Find and Summarise screens use
// them; after a save or delete the side panel's lists are read again too.
import { engineClient } from '../engine/client';
import type { SavedFind, SavedQuery } from '../engine/protocol';
import { designLists } from './designLists.svelte';
import { schema } from './schema.svelte';
import { quietList } from './quietList';

let rounds = 0;

/** The side panel reads its lists again: a saved find or worksheet publishes no schema news. */
export function refreshPanelLists(table: string | null): void {
  void designLists.load(table, (t) => schema.describe(t), `designs-saved-${++rounds}`);
}

class FindsListStore {
  private byTable = $state.raw<Record<string, SavedFind[]>>({});

  async load(table: string): Promise<void> {
    const list = await quietList(() => engineClient().finds(table));
    this.byTable = { ...this.byTable, [table]: list };
  }

  forTable(table: string): SavedFind[] {
    return this.byTable[table] ?? [];
  }
}

class QueriesStore {
  saved = $state.raw<SavedQuery[]>([]);

  async load(): Promise<void> {
    this.saved = await quietList(() => engineClient().queries());
  }
}

export const findsList = new FindsListStore();
export const queries = new QueriesStore();
