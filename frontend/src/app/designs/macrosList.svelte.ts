// The macros of each table as the page has read them: what the runner, the browse screen, the side panel
// and the designers read. A list that cannot be read is empty and reports nothing.
import { engineClient } from '../../engine/client';
import type { SavedMacro } from '../../wire/generated/commands';
import { language } from '../../i18n';
import { savedMacrosIn, sortMacros } from './macroNames';
import { RoundReads } from './roundReads';

export class MacrosListStore {
  #byTable = $state.raw<Record<string, SavedMacro[]>>({});
  /** The read of each table in a round of the database's designs: one read a table a round. */
  #rounds = new RoundReads((table) => this.load(table));

  get byTable(): Record<string, SavedMacro[]> {
    const code = language.current;
    return Object.fromEntries(Object.entries(this.#byTable).map(([table, list]) => [table, sortMacros(list, code)]));
  }

  has(table: string): boolean {
    return Object.hasOwn(this.#byTable, table);
  }

  forTable(table: string | null): SavedMacro[] {
    return table ? sortMacros(this.#byTable[table] ?? [], language.current) : [];
  }

  namesFor(table: string | null): string[] {
    return this.forTable(table).map((s) => s.macro.name);
  }

  async load(table: string): Promise<void> {
    let list: SavedMacro[] = [];
    try {
      list = savedMacrosIn(await engineClient().macros(table));
    } catch {
      // Counts as no macros: the runner then says the macro it wanted is not there.
    }
    this.#byTable = { ...this.#byTable, [table]: list };
  }

  /** Reads the table once in a round of the designs; later asks in the same round share that read. */
  loadInRound(table: string, round: string): Promise<void> {
    return this.#rounds.inRound(table, round);
  }

  /** Reads every table held again (after the news reported a change of designs or of people). */
  async reloadAll(round: string): Promise<void> {
    await Promise.all(Object.keys(this.#byTable).map((table) => this.loadInRound(table, round)));
  }

  forget(): void {
    this.#byTable = {};
    this.#rounds.clear();
  }
}

export const macrosList = new MacrosListStore();
