// The first related record of each relationship a form's fields read through, as field ident to value.
import { engineClient } from '../../engine/client';
import type { Value, Whole } from '../../engine/generated/commands';

export type ReachedValues = Record<string, Record<string, Value> | undefined>;

/** Reads one related record per relationship; a relationship that cannot be read shows nothing. */
export async function firstReached(table: string, id: Whole, vias: readonly string[]): Promise<ReachedValues> {
  const out: ReachedValues = {};
  await Promise.all(
    vias.map(async (via) => {
      try {
        const page = await engineClient().relatedRows(via, table, id, [], 0, 1);
        const first = page.rows[0];
        if (!first) return;
        out[via] = Object.fromEntries(page.columns.map((ident, i) => [ident, first.values[i] ?? { type: 'null' }]));
      } catch {
        out[via] = undefined;
      }
    }),
  );
  return out;
}
