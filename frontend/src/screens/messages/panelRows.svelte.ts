// The newest messages of one record, as its Messages panel shows them: the message table's definition with the
// person's rights, then at most 100 related rows, newest first. Loads may overlap; only the latest one counts.
import { engineClient } from '../../engine/client';
import type { MessageTable } from '../../wire/generated/commands';
import type { Row, TableDef, Value, Whole } from '../../wire/protocol';
import { schema } from '../../app/schema.svelte';
import { panelRowLimit } from './messagesPanelRules';

const nothing: Value = { type: 'null' };

export class MessagePanelRows {
  rows = $state.raw<Row[]>([]);
  columns = $state.raw<string[]>([]);
  total = $state(0);
  far = $state.raw<TableDef | null>(null);
  failure = $state.raw<unknown>(null);
  loading = $state(false);
  #ticket = 0;

  /** Reads the record's messages; without a record, or for a draft, the panel is empty and nothing is asked. */
  async load(setup: MessageTable, table: string, record: Whole | null, draft: boolean): Promise<void> {
    const ticket = ++this.#ticket;
    if (record === null || draft) {
      this.rows = [];
      this.total = 0;
      this.failure = null;
      this.loading = false;
      return;
    }
    this.loading = true;
    try {
      const far = await schema.describe(setup.table);
      if (ticket !== this.#ticket) return;
      this.far = far;
      const sort = [{ field: setup.fields.sent, descending: true }];
      const page = await engineClient().relatedRows(setup.relationship, table, record, sort, 0, panelRowLimit);
      if (ticket !== this.#ticket) return;
      this.rows = page.rows;
      this.columns = page.columns;
      this.total = Number(page.total);
      this.failure = null;
    } catch (failure) {
      if (ticket !== this.#ticket) return;
      this.failure = failure;
      this.rows = [];
    } finally {
      if (ticket === this.#ticket) this.loading = false;
    }
  }

  valueOf(row: Row, ident: string): Value {
    const at = this.columns.indexOf(ident);
    return at < 0 ? nothing : (row.values[at] ?? nothing);
  }
}
