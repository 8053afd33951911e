// The saved finds of each table, and the saved worksheets, as the Find and Summarise screens use
// them; after a save or delete the side panel's lists are read again too.
import { engineClient } from '../../engine/client';
import type { FindInput, SavedFind, SavedQuery } from '../../wire/protocol';
import type { QueryInput } from '../../wire/generated/commands';
import { designLists } from './designLists.svelte';
import { schema } from '../schema.svelte';
import { quietList } from '../quietList';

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

  /** Saves a find of a table under a name, then reads the table's finds and the side panel's lists again. */
  async save(table: string, name: string, find: FindInput): Promise<void> {
    await engineClient().saveFind(table, name, find, null);
    await this.load(table);
    refreshPanelLists(table);
  }
}

class QueriesStore {
  saved = $state.raw<SavedQuery[]>([]);

  async load(): Promise<void> {
    this.saved = await quietList(() => engineClient().queries());
  }

  run(query: QueryInput) {
    return engineClient().runQuery(query);
  }

  /**
   * Saves a worksheet of `table` under a name, in place of the one saved as `replacing` when given; then reads the
   * worksheets and the side panel's lists again.
   */
  async save(table: string | null, name: string, query: QueryInput, replacing: string | null): Promise<void> {
    await engineClient().saveQuery(name, query, replacing);
    await this.refresh(table);
  }

  async remove(table: string | null, name: string): Promise<void> {
    await engineClient().deleteQuery(name);
    await this.refresh(table);
  }

  private async refresh(table: string | null): Promise<void> {
    await this.load();
    refreshPanelLists(table);
  }
}

export const findsList = new FindsListStore();
export const queries = new QueriesStore();
