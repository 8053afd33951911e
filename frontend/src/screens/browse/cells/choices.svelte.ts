// The choices store: the lists of values that fields read from other tables, kept until those tables change.
import { engineClient } from '../../../engine/client';
import type { FieldDef } from '../../../wire/protocol';
import type { Areas } from '../../../engine/host';
import { listText, lookupOf } from './choiceList';

export interface ReadList {
  lookup: string;
  values: string[];
}

const keyOf = (table: string, field: string) => `${table}\u0001${field}`;

export class ChoicesStore {
  lists = $state.raw<Record<string, ReadList>>({});

  lookupOf(field: FieldDef): string | null {
    return lookupOf(field);
  }

  listed(table: string, field: string): string[] | null {
    return this.lists[keyOf(table, field)]?.values ?? null;
  }

  /** Reads the field's list from its table; a failure leaves the typed values in use. */
  async read(table: string, field: FieldDef): Promise<void> {
    const lookup = lookupOf(field);
    if (!lookup) return;
    try {
      const values = await engineClient().listChoices(table, field.ident);
      this.lists = { ...this.lists, [keyOf(table, field.ident)]: { lookup, values: values.map(listText) } };
    } catch {
      // The typed values stand in until a reading works.
    }
  }

  /** Reads again every list that comes from `table`. */
  noticed(table: string): void {
    for (const [key, list] of Object.entries(this.lists)) {
      if (list.lookup !== table) continue;
      const [owner, field] = key.split('\u0001') as [string, string];
      void engineClient()
        .listChoices(owner, field)
        .then(
          (values) => (this.lists = { ...this.lists, [key]: { lookup: list.lookup, values: values.map(listText) } }),
          () => undefined,
        );
    }
  }

  forget(): void {
    this.lists = {};
  }
}

export const choices = new ChoicesStore();
/** The choice lists as the frame's stores reach them. */
export const choicesArea: Areas['choices'] = { noticed: (table) => choices.noticed(table), read: (table, field) => void choices.read(table, field) };
