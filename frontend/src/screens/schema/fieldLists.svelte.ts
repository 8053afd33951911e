// Which field's list dialog is asked for, from a grid cell, a form box or any other place a field is met.
import type { FieldDef, TableDef } from '../../wire/protocol';
import { schema } from '../../app/schema.svelte';
import { messageOf } from '../../engine/said';
import { t } from '../../i18n';

export interface AskedList {
  table: TableDef;
  field: FieldDef;
}

export class FieldLists {
  asked = $state<AskedList | null>(null);
  /** What went wrong, worded only when shown so that the words follow the language. */
  failed = $state<unknown>(null);

  get failure(): string | null {
    return this.failed === null ? null : messageOf(this.failed, t);
  }

  /** Reads the table afresh, so the dialog starts from the field's rules as they are now, and opens the dialog. */
  async open(table: string, field: string): Promise<void> {
    this.failed = null;
    try {
      const def = await schema.describe(table, true);
      const found = def.fields.find((f) => f.ident === field);
      this.asked = found ? { table: def, field: found } : null;
    } catch (e) {
      this.failed = e;
    }
  }

  close(): void {
    this.asked = null;
  }
}

export const fieldLists = new FieldLists();
