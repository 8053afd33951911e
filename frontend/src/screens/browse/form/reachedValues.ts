// The first related record of each relationship a form's fields read through, and what a related field shows.
import { engineClient } from '../../../engine/client';
import type { Value, Whole } from '../../../wire/generated/commands';

/** The first related record's values by field ident, and how many there are when the far side may hold several. */
export interface ReachedFirst {
  values: Record<string, Value>;
  count: number | null;
}

export type ReachedValues = Record<string, ReachedFirst | undefined>;

/** A relationship to read: its name and whether its far side holds one record for each here. */
export interface Reading {
  relationship: string;
  one: boolean;
}

/**
 * Reads one related record per relationship, one request after another; once `wanted` says no (a newer
 * reading began) it stops after the request under way and answers null. A relationship that cannot be read
 * gives nothing.
 */
export async function firstReached(table: string, id: Whole, readings: readonly Reading[], wanted: () => boolean = () => true): Promise<ReachedValues | null> {
  const out: ReachedValues = {};
  for (const { relationship, one } of readings) {
    if (!wanted()) return null;
    try {
      const page = await engineClient().relatedRows(relationship, table, id, [], 0, 1);
      const first = page.rows[0];
      const values: Record<string, Value> = {};
      if (first) page.columns.forEach((ident, i) => (values[ident] = first.values[i] ?? { type: 'null' }));
      out[relationship] = { values, count: one ? null : Number(page.total) };
    } catch {
      out[relationship] = undefined;
    }
  }
  return wanted() ? out : null;
}

/** What a field item read through a relationship shows in its place. */
export type ViaShows = { shows: 'gone' } | { shows: 'looking' } | { shows: 'waiting' } | { shows: 'value'; value: Value; more: number | null };

/**
 * `entry` is what the relationship reaches: undefined while it is still being worked out, null when the
 * relationship or its table cannot be found. The value waits for a save while a new record is shown or a
 * join field on this side holds an unsaved change, since the related records follow the saved join.
 */
export function viaShows(
  field: string,
  entry: { fields: readonly { ident: string }[]; near: readonly string[] } | null | undefined,
  first: ReachedFirst | undefined,
  record: { draft: boolean; changed: (ident: string) => boolean },
): ViaShows {
  if (entry === undefined) return { shows: 'looking' };
  if (entry === null || !entry.fields.some((f) => f.ident === field)) return { shows: 'gone' };
  if (record.draft || entry.near.some(record.changed)) return { shows: 'waiting' };
  const count = first?.count ?? null;
  return { shows: 'value', value: first?.values[field] ?? { type: 'null' }, more: count !== null && count > 1 ? count : null };
}
