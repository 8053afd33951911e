// What the box of the find in force says: how many were found, by which find, related to which record,
// which variables were left out, and where "back" returns to.
import type { Params } from '../../../i18n';
import type { RelatedTo } from '../store/grid.svelte';

export interface FoundState {
  found: number;
  tableTotal: number;
  findName: string | null;
  relatedTo: RelatedTo | null;
  leftOut: readonly string[];
  /** The display name of a table. */
  tableName: (table: string) => string;
  listSeparator: string;
}

/** The box's texts as message keys with their parameters, in the order they are shown. */
export interface FoundLines {
  found: [string, Params];
  by: [string, Params] | null;
  related: [string, Params] | null;
  leftOut: [string, Params] | null;
  backTo: [string, Params] | null;
}

export function foundLines(s: FoundState): FoundLines {
  const related = s.relatedTo;
  const back = related?.back ?? null;
  return {
    found: ['grid.found', { found: s.found, total: s.tableTotal }],
    by: s.findName ? ['grid.foundBy', { name: s.findName }] : null,
    related: related ? ['grid.foundRelated', { record: related.record, name: related.relationship }] : null,
    leftOut: s.leftOut.length > 0 ? ['variables.leftOut', { names: s.leftOut.join(s.listSeparator), count: s.leftOut.length }] : null,
    backTo: related && back ? ['grid.backTo', { record: related.record, table: s.tableName(back.table) }] : null,
  };
}
