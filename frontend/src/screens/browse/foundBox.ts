// What the box of the find in force says: how many were found, by which find, related to which record,
// which variables were left out, and where "back" returns to.
import type { Params } from '../../i18n';

/** The grid store's related record: {record (its name), relationship (name), back (how to return)}. */
export interface RelatedTo {
  record: string;
  relationship: string;
  back: { table: string; form?: string | null } | null;
}

/** Reads the store's `relatedTo` when it has the shape of a related record, else null. */
export function relatedOf(value: unknown): RelatedTo | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  if (typeof v.record !== 'string' || typeof v.relationship !== 'string') return null;
  const back = v.back && typeof v.back === 'object' ? (v.back as Record<string, unknown>) : null;
  return {
    record: v.record,
    relationship: v.relationship,
    back: back && typeof back.table === 'string' ? { table: back.table, form: typeof back.form === 'string' ? back.form : null } : null,
  };
}

export interface FoundState {
  found: number;
  tableTotal: number;
  findName: string | null;
  relatedTo: unknown;
  leftOut: readonly string[];
  /** The store can return to where the related records were asked for. */
  canGoBack: boolean;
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
  const related = relatedOf(s.relatedTo);
  return {
    found: ['grid.found', { found: s.found, total: s.tableTotal }],
    by: s.findName ? ['grid.foundBy', { name: s.findName }] : null,
    related: related ? ['grid.foundRelated', { record: related.record, name: related.relationship }] : null,
    leftOut: s.leftOut.length > 0 ? ['variables.leftOut', { names: s.leftOut.join(s.listSeparator), count: s.leftOut.length }] : null,
    backTo:
      related?.back && s.canGoBack ? ['grid.backTo', { record: related.record, table: s.tableName(related.back.table) }] : null,
  };
}
