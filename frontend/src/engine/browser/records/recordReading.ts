// Reading records in the in-browser engine: the found and sorted records of a table, pages of
// rows, and the values a criterion looks at (through a relationship when it names one).
import type { Criterion, FindInput, Row, SortKeyInput, Value } from '../../../wire/generated/commands';
import { collator, compareValues, NULL } from '../value/cellValues';
import type { EngineCore } from '../ground/engineCore';
import { findMatches } from './findMatch';
import type { StoredRow, TableState } from '../ground/state';
import { shownRow } from './shownVersions';

export interface Read {
  row: StoredRow;
  record: Record<string, Value>;
}

function auditValue(row: StoredRow, field: string): Value | null {
  switch (field) {
    case '_id':
      return { type: 'integer', value: row.id };
    case '_created_at':
      return row.audit.created_at === null ? NULL : { type: 'timestamp', value: row.audit.created_at };
    case '_updated_at':
      return row.audit.updated_at === null ? NULL : { type: 'timestamp', value: row.audit.updated_at };
    case '_created_by':
      return row.audit.created_by === null ? NULL : { type: 'text', value: row.audit.created_by };
    case '_updated_by':
      return row.audit.updated_by === null ? NULL : { type: 'text', value: row.audit.updated_by };
    default:
      return null;
  }
}

/** The records of the other side of a relationship that match this record. */
export function relatedRecords(e: EngineCore, relationship: string, from: string, record: Record<string, Value>): Read[] {
  const rel = e.state.relationships.get(relationship);
  if (!rel) return [];
  const forward = rel.from.table === from;
  const near = forward ? rel.from : rel.to;
  const far = forward ? rel.to : rel.from;
  const other = e.state.tables.get(far.table);
  if (!other) return [];
  const keys = near.fields.map((f) => record[f] ?? NULL);
  if (keys.some((k) => k.type === 'null')) return [];
  return e
    .visibleRows(other)
    .map((row) => ({ row, record: e.recordOf(other, row) }))
    .filter((r) => far.fields.every((f, i) => compareValues(r.record[f] ?? NULL, keys[i] ?? NULL) === 0));
}

export function criterionValues(e: EngineCore, table: string) {
  return (c: Criterion, record: Record<string, Value>): Value[] => {
    if (c.via) return relatedRecords(e, c.via, table, record).map((r) => r.record[c.field] ?? NULL);
    return [record[c.field] ?? NULL];
  };
}

/** A value as a sort compares it, worked out once per record rather than once per comparison. */
type SortKey = { rank: 0 } | { rank: 1; n: number } | { rank: 2; s: string };

function sortKey(v: Value): SortKey {
  switch (v.type) {
    case 'null':
      return { rank: 0 };
    case 'integer':
    case 'number':
    case 'decimal':
      return { rank: 1, n: Number(v.value) };
    case 'boolean':
      return { rank: 1, n: v.value ? 1 : 0 };
    default:
      return { rank: 2, s: v.value };
  }
}

function compareKeys(a: SortKey, b: SortKey): number {
  if (a.rank === 2 && b.rank === 2) return collator.compare(a.s, b.s);
  if (a.rank === 1 && b.rank === 1) return a.n < b.n ? -1 : a.n > b.n ? 1 : 0;
  // No value first; a number against a text compares as the engine's values do.
  if (a.rank === 0 || b.rank === 0) return a.rank - b.rank;
  return collator.compare(a.rank === 1 ? String(a.n) : a.s, b.rank === 1 ? String(b.n) : b.s);
}

/** A table's records in one sort order, kept while every record holds the very values it was sorted by. */
interface KeptOrder {
  sort: string;
  rows: StoredRow[];
  values: Record<string, Value>[];
  /** The records in the table's own order, so a sort after a change reads afresh only what changed. */
  reads: Read[];
  order: Read[];
}

// Like the engine's memo of found orders: the pages of one sorted table that a grid reads one after
// another are sorted once. Every change gives a record a new values object (or the table a new list
// of records), so the order is kept only while each record still holds the values it was sorted by.
const keptOrders = new WeakMap<TableState, KeptOrder>();

function keptOrder(t: TableState, sort: string): Read[] | null {
  const kept = keptOrders.get(t);
  if (!kept || kept.sort !== sort || kept.rows !== t.rows || kept.values.length !== t.rows.length) return null;
  for (let i = 0; i < t.rows.length; i++) if (kept.values[i] !== t.rows[i]!.values) return null;
  return kept.order.slice();
}

/** The records a find gives, in the order of the sort (by id when it names none). */
export function foundRecords(e: EngineCore, t: TableState, find: FindInput | null | undefined, sort: SortKeyInput[] | undefined): Read[] {
  const keys = sort ?? [];
  const finding = (find?.requests ?? []).length > 0;
  // Without a find or worked-out fields, a record is its stored values as they stand.
  const stored = !finding && !t.def.fields.some((f) => f.calculated);
  const visible = e.visibleRows(t);
  const keepable = stored && visible === t.rows && keys.length > 0;
  const sortText = keepable ? JSON.stringify(keys.map((k) => [k.field, k.descending ?? false])) : '';
  if (keepable) {
    const kept = keptOrder(t, sortText);
    if (kept) return kept;
  }
  const prior = keepable ? keptOrders.get(t) : undefined;
  const reads = recordsRead(e, t, find, finding, stored, visible, prior && prior.rows === t.rows ? prior.reads : null);
  const sorted = sortedRecords(reads, keys);
  if (keepable) keptOrders.set(t, { sort: sortText, rows: t.rows, values: t.rows.map((r) => r.values), reads, order: sorted.slice() });
  return sorted;
}

// Without a find or worked-out fields a record read is its row and stored values, so a record
// whose values still stand is the one read before: a sort after one change makes no garbage of the
// other records.
function recordsRead(
  e: EngineCore,
  t: TableState,
  find: FindInput | null | undefined,
  finding: boolean,
  stored: boolean,
  visible: StoredRow[],
  before: Read[] | null,
): Read[] {
  if (stored) {
    return visible.map((row, i) => {
      const was = before?.[i];
      return was !== undefined && was.row === row && was.record === row.values ? was : { row, record: row.values };
    });
  }
  const values = criterionValues(e, t.def.ident);
  const out: Read[] = [];
  for (const row of visible) {
    const record = e.recordOf(t, row);
    if (!finding || findMatches(find, record, values)) out.push({ row, record });
  }
  return out;
}

function sortedRecords(out: Read[], keys: SortKeyInput[]): Read[] {
  if (keys.length === 0) return out;
  const pick = (r: Read, field: string) => (field.startsWith('_') ? auditValue(r.row, field) : null) ?? r.record[field] ?? NULL;
  // One text key, the usual sort of a grid, compares its texts straight away, sorting positions
  // rather than an object per record.
  if (keys.length === 1) {
    const field = keys[0]!.field;
    const texts: string[] = [];
    for (const r of out) {
      const v = pick(r, field);
      if (v.type !== 'text') break;
      texts.push(v.value);
    }
    if (texts.length === out.length) {
      const sign = keys[0]!.descending ? -1 : 1;
      const ids = out.map((r) => r.row.id);
      const places = out.map((_, i) => i);
      places.sort((a, b) => sign * collator.compare(texts[a]!, texts[b]!) || ids[a]! - ids[b]!);
      return places.map((i) => out[i]!);
    }
  }
  const decorated = out.map((r) => ({ r, keys: keys.map((k) => sortKey(pick(r, k.field))) }));
  decorated.sort((a, b) => {
    for (let i = 0; i < keys.length; i++) {
      const c = compareKeys(a.keys[i]!, b.keys[i]!);
      if (c !== 0) return keys[i]!.descending ? -c : c;
    }
    return a.r.row.id - b.r.row.id;
  });
  return decorated.map((d) => d.r);
}

/** The columns a reading answers: the fields the acting person sees. */
export function columnsOf(e: EngineCore, t: TableState): string[] {
  return e.visibleDef(t).fields.map((f) => f.ident);
}

/** The record as a reading answers it, at the version and stamps the sight of `key` is shown (none: the true ones). */
export function rowOf(columns: string[], r: Read, key = ''): Row {
  const row = { id: r.row.id, version: r.row.version, values: columns.map((c) => r.record[c] ?? NULL), audit: { ...r.row.audit } };
  return shownRow(row, r.row, key);
}
