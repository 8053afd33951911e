// The saved forms of each table, for the screens that offer a form to show records on.
import { engineClient } from '../../engine/client';
import type { SavedForm } from '../../wire/generated/commands';
import { language } from '../../i18n';

/** By form name in the language's collation (digits as numbers, no case or accents), ties by plain code-unit order. */
export function sortForms(list: readonly SavedForm[], code: string = language.current): SavedForm[] {
  const collator = new Intl.Collator(code, { numeric: true, sensitivity: 'base' });
  const plain = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
  return [...list].sort((a, b) => collator.compare(a.form.name, b.form.name) || plain(a.form.name, b.form.name));
}

class FormsListStore {
  #byTable = $state.raw<Record<string, SavedForm[]>>({});
  /** The last failure of a load, or null. */
  error = $state<unknown>(null);

  /** Every loaded table's forms, sorted in the page language (again whenever it changes). */
  get byTable(): Record<string, SavedForm[]> {
    const code = language.current;
    return Object.fromEntries(Object.entries(this.#byTable).map(([table, list]) => [table, sortForms(list, code)]));
  }

  /** Whether the table's forms were read (or failed to be). */
  has(table: string): boolean {
    return Object.hasOwn(this.#byTable, table);
  }

  forTable(table: string): SavedForm[] {
    return sortForms(this.#byTable[table] ?? [], language.current);
  }

  /** Reads a table's forms; a failure leaves its list empty and keeps the error. */
  async load(table: string): Promise<void> {
    try {
      const list = await engineClient().forms(table);
      this.#byTable = { ...this.#byTable, [table]: list };
      this.error = null;
    } catch (failure) {
      this.#byTable = { ...this.#byTable, [table]: [] };
      this.error = failure;
    }
  }

  forget(): void {
    this.#byTable = {};
    this.error = null;
  }
}

export const formsList = new FormsListStore();
