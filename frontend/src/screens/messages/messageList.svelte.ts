// The messages of one message table, newest first and a page at a time, narrowed by a search over
// subjects and addresses: what the message table's own screen shows.
import { engineClient } from '../../engine/client';
import type { FindInput, MessageTable, Row, Value } from '../../wire/generated/commands';
import { safeId } from '../../values/rowValues';
import { valueRegion } from '../../values/locale';
import { showValue } from '../../values/show';
import { messageParts, type MessagePart } from './setupDraft';

/** The messages one page shows; the Messages panel shows as many. */
export const pageSize = 100;

const nothing: Value = { type: 'null' };

/** A find over the subject, the sender and the receivers holding the text; none for a blank search. */
export function searchFind(setup: MessageTable, text: string): FindInput | null {
  const wanted = text.trim();
  if (wanted === '') return null;
  const fields = [setup.fields.subject, setup.fields.from, setup.fields.to, setup.fields.cc];
  return { requests: fields.map((field) => ({ criteria: [{ field, test: 'contains' as const, value: wanted }], omit: false })) };
}

/** A row's value of one field, by the place of the field among the page's columns. */
export function valueIn(columns: readonly string[], row: Row, field: string): Value {
  const at = columns.indexOf(field);
  return at < 0 ? nothing : (row.values[at] ?? nothing);
}

/** A value as the viewer writes it: nothing for a null. */
export const partText = (v: Value): string => (v.type === 'null' ? '' : showValue(v, valueRegion()).text);

/** A row's message parts as text, as the viewer shows them. */
export function partsOfRow(setup: MessageTable, read: (field: string) => Value): Partial<Record<MessagePart, string>> {
  const parts: Partial<Record<MessagePart, string>> = {};
  for (const part of messageParts) parts[part] = partText(read(setup.fields[part]));
  return parts;
}

export class MessageList {
  setup = $state.raw<MessageTable | null>(null);
  rows = $state.raw<Row[]>([]);
  columns = $state.raw<string[]>([]);
  /** The messages the search finds (all of them without a search). */
  total = $state(0);
  /** Every message in the table. */
  tableTotal = $state(0);
  offset = $state(0);
  search = $state('');
  loading = $state(false);
  failure = $state.raw<unknown>(null);
  // Only the latest load may change what is shown.
  #turn = 0;

  /** Shows a message table: a table other than the one shown starts from its newest page without a search. */
  async show(setup: MessageTable): Promise<void> {
    const same = this.setup?.table === setup.table;
    if (!same) this.#clear();
    this.setup = setup;
    await this.load();
  }

  async load(): Promise<void> {
    const setup = this.setup;
    if (!setup) return;
    const turn = ++this.#turn;
    this.loading = true;
    try {
      const page = await engineClient().rows(
        setup.table,
        [{ field: setup.fields.sent, descending: true }],
        this.offset,
        pageSize,
        searchFind(setup, this.search),
      );
      if (turn !== this.#turn) return;
      this.rows = page.rows;
      this.columns = page.columns;
      this.total = Number(page.total);
      this.tableTotal = Number(page.table_total);
      this.failure = null;
      // A page left empty by deletions or a narrower search goes back to the last page that has messages.
      if (this.rows.length === 0 && this.offset > 0 && this.total > 0) {
        this.offset = Math.floor((this.total - 1) / pageSize) * pageSize;
        await this.load();
      }
    } catch (failure) {
      if (turn !== this.#turn) return;
      this.rows = [];
      this.failure = failure;
    } finally {
      if (turn === this.#turn) this.loading = false;
    }
  }

  /** Searches from the first page. */
  async find(text: string): Promise<void> {
    this.search = text;
    this.offset = 0;
    await this.load();
  }

  get hasNext(): boolean {
    return this.offset + pageSize < this.total;
  }

  get hasPrevious(): boolean {
    return this.offset > 0;
  }

  async next(): Promise<void> {
    if (!this.hasNext) return;
    this.offset += pageSize;
    await this.load();
  }

  async previous(): Promise<void> {
    if (!this.hasPrevious) return;
    this.offset = Math.max(0, this.offset - pageSize);
    await this.load();
  }

  value(row: Row, field: string): Value {
    return valueIn(this.columns, row, field);
  }

  /** The row's record id when the page can name it exactly. */
  idOf(row: Row): number | null {
    return safeId(row.id);
  }

  forget(): void {
    this.#turn++;
    this.#clear();
    this.setup = null;
    this.loading = false;
  }

  #clear(): void {
    this.rows = [];
    this.columns = [];
    this.total = 0;
    this.tableTotal = 0;
    this.offset = 0;
    this.search = '';
    this.failure = null;
  }
}

export const messageList = new MessageList();
