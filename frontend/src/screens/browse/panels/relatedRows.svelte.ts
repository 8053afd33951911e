// The records a related panel lists: read page by page through one relationship from the record on the
// form onto one growing list, and read again in full when the far table changes. A read that a later one
// overtook is dropped. The list is held in a row window, as the grid holds its page. Through a join field the
// caller's role hides nothing is asked: the panel says why instead.
import { engineClient } from '../../../engine/client';
import type { Row, RowPage, Side, SortKeyInput, TableDef, Whole } from '../../../wire/protocol';
import { schema } from '../../../app/schema.svelte';
import { rowKey } from '../../../values/rowValues';
import { RowPages } from '../store/rowPages.svelte';
import { hiddenJoin, type Reason, type SideNames } from './panelRules';

const perRead = 50;
const perReread = 1000;

/** Which related records to read: the relationship, the record's table and id, and the order. */
export interface RelatedAsk {
  relationship: string;
  table: string;
  id: Whole;
  sort: SortKeyInput[];
}

/** The relationship's sides as seen from the form's table, with the names it gives their fields. */
export interface RelatedJoin {
  near: Side;
  far: Side;
  names: SideNames;
  separator: string;
}

export class RelatedRows {
  /** The far table's definition. */
  far = $state.raw<TableDef | null>(null);
  /** The rows read so far, as one page from the first record on. */
  readonly window = new RowPages(perRead, 0);
  loading = $state(false);
  failure = $state.raw<unknown>(null);
  /** The join field the role hides, told as the panel says it; no record is read while there is one. */
  held = $state.raw<Reason | null>(null);
  #generation = 0;

  get rows(): Row[] {
    return this.window.rows;
  }
  /** The field of each value in a row. */
  get idents(): string[] {
    return this.window.page?.columns ?? [];
  }
  get total(): number {
    return this.window.total;
  }
  valueRead(row: Row, ident: string) {
    return this.window.valueRead(row, ident);
  }

  #page(ask: RelatedAsk, offset: number, limit: number): Promise<RowPage> {
    return engineClient().relatedRows(ask.relationship, ask.table, ask.id, ask.sort, offset, limit);
  }

  /** The far table's definition, and whether the role hides a join field (both tables as the role sees them). */
  async #describe(farTable: string, join: RelatedJoin | null): Promise<{ def: TableDef; held: Reason | null }> {
    const [def, near] = await Promise.all([schema.describe(farTable), join ? schema.describe(join.near.table) : null]);
    const held = join && near ? hiddenJoin(def, join.near, join.far, near.fields, join.separator, join.names) : null;
    return { def, held };
  }

  /** Starts over with the first page; true when a page was read (the list is then shown from its top). */
  async first(farTable: string | null, ask: RelatedAsk | null, join: RelatedJoin | null = null): Promise<boolean> {
    const ticket = ++this.#generation;
    this.window.page = null;
    this.failure = null;
    this.held = null;
    if (!farTable) return false;
    this.loading = true;
    try {
      const { def, held } = await this.#describe(farTable, join);
      if (ticket !== this.#generation) return false;
      this.far = def;
      this.held = held;
      if (!ask || held) return false;
      const page = await this.#page(ask, 0, perRead);
      if (ticket !== this.#generation) return false;
      this.window.settle(page);
      return true;
    } catch (error) {
      if (ticket === this.#generation) {
        this.window.page = null;
        this.failure = error;
      }
      return false;
    } finally {
      if (ticket === this.#generation) this.loading = false;
    }
  }

  /** Reads the next page onto the list, unless all are read or a read is under way. */
  async more(ask: RelatedAsk): Promise<void> {
    if (this.loading || this.held || this.rows.length >= this.total) return;
    const ticket = this.#generation;
    this.loading = true;
    try {
      const page = await this.#page(ask, this.rows.length, perRead);
      if (ticket !== this.#generation) return;
      const known = new Set(this.rows.map(rowKey));
      const list = this.window.page ?? page;
      this.window.page = { ...list, rows: [...this.rows, ...page.rows.filter((r) => !known.has(rowKey(r)))], total: page.total };
    } catch (error) {
      if (ticket === this.#generation) this.failure = error;
    } finally {
      if (ticket === this.#generation) this.loading = false;
    }
  }

  /** Reads again as many rows as are shown (at least one page); what was typed is held elsewhere and kept. */
  async reread(farTable: string, ask: RelatedAsk, join: RelatedJoin | null = null): Promise<void> {
    const ticket = ++this.#generation;
    const wanted = Math.max(this.rows.length, perRead);
    try {
      const { def, held } = await this.#describe(farTable, join);
      if (ticket !== this.#generation) return;
      this.far = def;
      // A role changed to hide a join field takes the records read through it away.
      this.held = held;
      if (held) {
        this.window.page = null;
        this.failure = null;
        return;
      }
      const gathered: Row[] = [];
      let known = this.total;
      let names = this.idents;
      let last: RowPage | null = null;
      while (gathered.length < wanted) {
        const page = await this.#page(ask, gathered.length, Math.min(perReread, wanted - gathered.length));
        if (ticket !== this.#generation) return;
        gathered.push(...page.rows);
        known = Number(page.total);
        names = page.columns;
        last = page;
        if (page.rows.length === 0 || gathered.length >= known) break;
      }
      this.window.settle({ columns: names, rows: gathered, offset: 0, total: known, table_total: last?.table_total ?? known });
      this.failure = null;
    } catch (error) {
      if (ticket === this.#generation) this.failure = error;
    }
  }
}
