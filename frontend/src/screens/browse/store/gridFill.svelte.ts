// Filling a field by a formula over the records found: the question put to the person first, the fill itself,
// and how many records it changed.
import { engineClient } from '../../../engine/client';
import type { FindInput, Row } from '../../../wire/protocol';
import { safeId, safeVersion } from '../../../values/rowValues';

/** The question asked before a field is filled over the found records. */
export interface FillQuestion {
  field: string;
  count: number;
  again: boolean;
  answer: (yes: boolean) => void;
}

/** What a fill asks of the grid it fills. */
export interface FillSite {
  readonly table: string | null;
  readonly find: FindInput | null;
  /** Every row read. */
  rowsRead(): Iterable<Row>;
  reload(): Promise<void>;
  /** The record was changed by this window's own work, so the news of it is not told as somebody else's. */
  ownChange(id: number): void;
}

export class GridFill {
  filling = $state.raw<FillQuestion | null>(null);
  filled = $state.raw<{ field: string; changed: number } | null>(null);

  constructor(private readonly site: FillSite) {}

  /** Asks the person before a fill; an earlier question still open is answered no. */
  ask(field: string, count: number, again: boolean): Promise<boolean> {
    this.answer(false);
    return new Promise<boolean>((resolve) => {
      this.filling = { field, count, again, answer: resolve };
    });
  }

  answer(yes: boolean): void {
    const question = this.filling;
    if (!question) return;
    this.filling = null;
    question.answer(yes);
  }

  /** Answers an open question no and forgets the last fill's outcome. */
  forget(): void {
    this.answer(false);
    this.filled = null;
  }

  /**
   * Sets a field by a formula on every record found, expecting `expect` of them; reads the records again and
   * keeps how many changed. Failures pass to the caller.
   */
  async fill(field: string, formula: string, expect: number, label: string): Promise<number> {
    const table = this.site.table;
    if (!table) return 0;
    const before = new Map<number, number>();
    for (const row of this.site.rowsRead()) {
      const id = safeId(row.id);
      const version = safeVersion(row.version);
      if (id !== null && version !== null) before.set(id, version);
    }
    const changed = Number(await engineClient().fillField(table, this.site.find, field, formula, expect));
    await this.site.reload();
    if (this.site.table === table) {
      for (const row of this.site.rowsRead()) {
        const id = safeId(row.id);
        const version = safeVersion(row.version);
        const was = id === null ? undefined : before.get(id);
        if (id !== null && version !== null && was !== undefined && version > was) this.site.ownChange(id);
      }
      this.filled = { field: label, changed };
    }
    return changed;
  }
}
