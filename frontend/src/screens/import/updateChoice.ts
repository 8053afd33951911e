// What the rows of a file do to an existing table, and the list of fields they are matched on.
import type { UpdateCheck, Updating } from './importRecords';

export type RowsDo = 'add' | 'update' | 'updateOrAdd';

/** The engine matches on at most this many fields; the page offers no more lists than that. */
export const matchLimit = 4;

export function rowsDoOf(update: Updating | null | undefined): RowsDo {
  if (!update) return 'add';
  return update.add_rest ? 'updateOrAdd' : 'update';
}

/**
 * The fields matched on after `field` is chosen in list `place` (counted from 0), or that list is
 * emptied when `field` is null. A field chosen elsewhere moves here; a place past the end appends.
 */
export function placeMatch(list: readonly string[], place: number, field: string | null): string[] {
  const next = [...list];
  if (field === null) {
    if (place < next.length) next.splice(place, 1);
    return next;
  }
  const before = next.indexOf(field);
  if (before >= 0) next.splice(before, 1);
  if (place < next.length) next[place] = field;
  else next.push(field);
  return next.slice(0, matchLimit);
}

/** How many match lists to show: one more than the fields chosen, never more than the limit. */
export function matchListCount(chosen: number): number {
  return Math.min(chosen + 1, matchLimit);
}

/** The check found rows that stop the update to be more than half of all the rows it counted. */
export function stopsMostRows(check: UpdateCheck | null): boolean {
  if (!check) return false;
  const total = check.updated + check.unchanged + check.added + check.unmatched + check.blank + check.stopping_rows;
  return total > 0 && 2 * check.stopping_rows > total;
}
