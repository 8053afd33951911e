// Reading records in the in-browser engine: the found and sorted records of a table, pages of
// rows, and the values a criterion looks at (through a relationship when it names one).
import type { Criterion, FindInput, Row, SortKeyInput, Value } from '../generated/commands';
import { compareValues, NULL } from './cellValues';
import type { EngineCore } from './engineCore';
import { findMatches } from './findMatch';
import type { StoredRow, TableState } from './state';

export interface Read {
  row: StoredRow;
  record: Record<string, Value>;
}

function auditValue(row: StoredRow, field: string): Value | null {
  switch (field) {
    case '_id': return { type: 'integer', value: row.id };
    case '_created_at': return row.audit.created_at === null ? NULL : { type: 'timestamp', value: row.audit.created_at };
    case '_updated_at': return row.audit.updated_at === null ? NULL : { type: 'timestamp', value: row.audit.updated_at };
    case '_created_by': return row.audit.created_by === null ? NULL : { type: 'text', value: row.audit.created_by };
    case '_updated_by': return row.audit.updated_by === null ? NULL : { type: 'text', value: row.audit.updated_by };
    default: return null;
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

/** The records a find gives, in the order of the sort (by id when it names none). */
export function foundRecords(e: EngineCore, t: TableState, find: FindInput | null | undefined, sort: SortKeyInput[] | undefined): Read[] {
  const values = criterionValues(e, t.def.ident);
  const out: Read[] = [];
  for (const row of e.visibleRows(t)) {
    const record = e.recordOf(t, row);
    if (findMatches(find, record, values)) out.push({ row, record });
  }
  const keys = sort ?? [];
  if (keys.length > 0) {
    const pick = (r: Read, field: string) => auditValue(r.row, field) ?? r.record[field] ?? NULL;
    out.sort((a, b) => {
      for (const k of keys) {
        const c = compareValues(pick(a, k.field), pick(b, k.field));
        if (c !== 0) return k.descending ? -c : c;
      }
      return a.row.id - b.row.id;
    });
  }
  return out;
}

/** The columns a reading answers: the fields the acting person sees. */
export function columnsOf(e: EngineCore, t: TableState): string[] {
  return e.visibleDef(t).fields.map((f) => f.ident);
}

export function rowOf(columns: string[], r: Read): Row {
  return { id: r.row.id, version: r.row.version, values: columns.map((c) => r.record[c] ?? NULL), audit: { ...r.row.audit } };
}
