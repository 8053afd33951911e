// The records of other tables that a commit's deletions and changed join fields would leave
// matching nothing, for a commit asked to refuse that: counted as the related-records page counts
// them before anything is written, and kept only where the write took the join values away.
import type { CommandError, RowEdit, StrandedRecords, Value, Whole } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { NULL, collator } from '../value/cellValues';
import { passes, said } from '../value/refusals';
import { liveRelationship, related } from '../schema/relationshipListing';
import type { TableState } from '../ground/state';

/** How many records a relationship joins to a record, as the related-records page answers it; throws its refusals. */
export type RelatedCount = (relationship: string, id: number) => number;

interface Watch {
  at: number;
  id: number;
  deleting: boolean;
  relationship: string;
  table: string;
  fields: string[];
  before: Value[];
  count: number;
}

const num = (w: Whole): number => Number(w);

function joinValues(e: EngineCore, t: TableState, id: number, fields: string[]): Value[] | null {
  const row = t.rows.find((r) => r.id === id);
  if (!row) return null;
  const record = e.recordOf(t, row);
  return fields.map((f) => record[f] ?? NULL);
}

/** Before the write: each edit that may strand records through a relationship whose side here is the "one" side. */
export function watchStranding(e: EngineCore, t: TableState, edits: RowEdit[], count: RelatedCount): Watch[] {
  const table = t.def.ident;
  if (edits.every((edit) => edit.edit === 'insert')) return [];
  const listed = [...e.state.relationships.values()]
    .filter((r) => liveRelationship(e, r.name))
    .sort((a, b) => collator.compare(a.name, b.name))
    .map((r) => related(e, r));
  const watched: Watch[] = [];
  for (const r of listed) {
    if (r.from.table === r.to.table) continue;
    const side = r.from.table === table ? (r.from_many === 'one' ? r.from : null) : r.to.table === table ? (r.to_many === 'one' ? r.to : null) : null;
    if (!side) continue;
    const far = side === r.from ? r.to.table : r.from.table;
    const moves = side.fields.some((f) => {
      const field = t.def.fields.find((x) => x.ident === f);
      return Boolean(field?.calculated || field?.summarises);
    });
    edits.forEach((edit, at) => {
      if (edit.edit === 'insert') return;
      if (edit.edit === 'update' && !moves && !side.fields.some((f) => edit.values[f] !== undefined)) return;
      const id = num(edit.id);
      let n = 0;
      // What the caller could not have asked of the page (a far table not theirs, a hidden key, a
      // record out of sight) is passed over: the commit answers for it.
      if (!passes(() => (n = count(r.name, id))) || n === 0) return;
      const before = joinValues(e, t, id, side.fields);
      if (before) watched.push({ at, id, deleting: edit.edit === 'delete', relationship: r.name, table: far, fields: side.fields, before, count: n });
    });
  }
  return watched;
}

const same = (a: Value, b: Value) => JSON.stringify(a) === JSON.stringify(b);

/** After the write: what the watched edits strand, by relationship as listed and within one by edit. */
export function strandedAfter(e: EngineCore, t: TableState, watched: Watch[]): StrandedRecords[] {
  const out: StrandedRecords[] = [];
  for (const w of watched) {
    let fields: string[] = [];
    if (!w.deleting) {
      const after = joinValues(e, t, w.id, w.fields);
      fields = w.fields.filter((_, i) => !after || !same(after[i]!, w.before[i]!));
      if (fields.length === 0) continue;
    }
    out.push({ at: w.at, relationship: w.relationship, table: w.table, count: w.count, fields });
  }
  return out;
}

/** The refusal of a commit that would strand records, naming each of them. */
export function strandingRefusal(stranded: StrandedRecords[]): CommandError {
  const count = stranded.reduce((sum, s) => sum + s.count, 0);
  const what = `saving this would leave ${count} related record${count === 1 ? '' : 's'} matching nothing`;
  return { error: 'conflict', data: { what, said: said('record.strands', { count: String(count) }), stranded } };
}
