// The values a certificate reads through relationships: the first related record of each field read
// through one, and the records of each related panel; at most six fetches at a time, and a newer
// pass makes the older one stop and drop what it fetched.
import { engineClient } from '../../engine/client';
import type { SortKeyInput, Value } from '../../wire/protocol';
import type { Item, RowPage } from '../../wire/generated/commands';

export const mostInFlight = 6;
export const panelMost = 1000;

export interface PanelRows {
  columns: string[];
  rows: Value[][];
  total: number;
  failure: unknown;
}

type Fetch = (relationship: string, table: string, id: number, sort: SortKeyInput[], limit: number) => Promise<RowPage>;

const fetchRows: Fetch = (relationship, table, id, sort, limit) => engineClient().relatedRows(relationship, table, id, sort, 0, limit);

export class RelatedValues {
  values = $state.raw<Record<string, Value | null>>({});
  panels = $state.raw<Record<string, PanelRows>>({});
  private pass = 0;

  constructor(private readonly fetch: Fetch = fetchRows) {}

  static key(id: number, index: number): string {
    return `${id}:${index}`;
  }

  /** Reads what the items need for every record; an older pass still running stops. */
  async read(table: string, ids: readonly number[], items: readonly Item[]): Promise<void> {
    const pass = ++this.pass;
    const jobs: (() => Promise<void>)[] = [];
    const values: Record<string, Value | null> = {};
    const panels: Record<string, PanelRows> = {};
    for (const id of ids) {
      items.forEach((item, index) => {
        const key = RelatedValues.key(id, index);
        if (item.item === 'field' && item.via) {
          const via = item.via;
          jobs.push(async () => {
            try {
              const page = await this.fetch(via, table, id, [], 1);
              const at = page.columns.indexOf(item.field);
              values[key] = at < 0 ? null : (page.rows[0]?.values[at] ?? null);
            } catch {
              // A failed single value counts as no related record.
              values[key] = null;
            }
          });
        } else if (item.item === 'related') {
          jobs.push(async () => {
            try {
              const page = await this.fetch(item.relationship, table, id, item.sort ? [item.sort] : [], panelMost);
              const shown = item.columns.length > 0 ? item.columns : page.columns.slice(0, 4);
              const at = shown.map((c) => page.columns.indexOf(c));
              panels[key] = {
                columns: shown,
                rows: page.rows.map((r) => at.map((i) => (i < 0 ? { type: 'null' } : r.values[i]!))),
                total: Number(page.total),
                failure: null,
              };
            } catch (failure) {
              panels[key] = { columns: item.columns, rows: [], total: 0, failure };
            }
          });
        }
      });
    }
    let next = 0;
    const worker = async () => {
      while (next < jobs.length && pass === this.pass) await jobs[next++]!();
    };
    await Promise.all(Array.from({ length: Math.min(mostInFlight, jobs.length) }, worker));
    if (pass !== this.pass) return;
    this.values = values;
    this.panels = panels;
  }

  stop(): void {
    this.pass++;
  }
}
