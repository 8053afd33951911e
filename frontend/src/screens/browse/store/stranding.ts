// The records of other tables that the changes and deletions of this table's records would leave
// matching nothing, through the relationships whose "one" side is this table, in the person's words.
// The engine answers it in the commit's own refusal, under its lock, so nothing can change between
// the count and the write; a host older than that is asked piece by piece before the commit.
import { engineClient } from '../../../engine/client';
import type { RowEdit, StrandedRecords, Value } from '../../../wire/protocol';
import { schema } from '../../../app/schema.svelte';
import { relationships } from '../../../app/relationships.svelte';
import type { EditSite } from './editTypes';

/** Records of another table that a save would leave matching nothing. */
export interface Stranded {
  how: 'deleting' | 'changing';
  record: string;
  fields: string[];
  count: number;
  table: string;
}

/** What the engine's refusal of a commit names, said of the records and tables as the page shows them. */
export function strandedFrom(refused: StrandedRecords[], edits: RowEdit[], site: EditSite): Stranded[] {
  const out: Stranded[] = [];
  for (const s of refused) {
    const edit = edits[s.at];
    if (!edit || edit.edit === 'insert') continue;
    out.push({
      how: edit.edit === 'delete' ? 'deleting' : 'changing',
      record: recordName(site, Number(edit.id)),
      fields: edit.edit === 'delete' ? [] : s.fields.map((f) => site.fields.find((x) => x.ident === f)?.display_name ?? f),
      count: s.count,
      table: schema.displayName(s.table),
    });
  }
  return out;
}

/**
 * For a host that cannot be asked to refuse: for each relationship whose "one" side is this table, the
 * records the changes and deletions would strand, one question per relationship and record.
 */
export async function strandedBy(
  table: string,
  edits: RowEdit[],
  site: EditSite,
  movesWith: (ident: string, values: Record<string, Value>) => boolean,
): Promise<Stranded[]> {
  await relationships.ensure();
  const out: Stranded[] = [];
  for (const r of relationships.all) {
    if (r.from.table === r.to.table) continue;
    const mine =
      r.from.table === table ? { side: r.from, many: r.from_many, other: r.to } : r.to.table === table ? { side: r.to, many: r.to_many, other: r.from } : null;
    if (!mine || mine.many !== 'one') continue;
    for (const e of edits) {
      if (e.edit !== 'update' && e.edit !== 'delete') continue;
      const values = e.edit === 'update' ? e.values : {};
      const changed = e.edit === 'update' ? mine.side.fields.filter((f) => values[f] !== undefined || movesWith(f, values)) : [];
      if (e.edit === 'update' && changed.length === 0) continue;
      let count = 0;
      try {
        count = Number((await engineClient().relatedRows(r.name, table, e.id, [], 0, 1)).total);
      } catch {
        continue;
      }
      if (!(count > 0)) continue;
      const id = e.id as number;
      out.push({
        how: e.edit === 'delete' ? 'deleting' : 'changing',
        record: recordName(site, id),
        fields: changed.map((f) => site.fields.find((x) => x.ident === f)?.display_name ?? f),
        count,
        table: schema.displayName(mine.other.table),
      });
    }
  }
  return out;
}

/** A record's name in messages: its first non-blank text, else its first value, else "#" and the id. */
export function recordName(site: EditSite, id: number): string {
  const row = site.rowOf(id);
  if (row) {
    const values = site.fields.map((f) => site.valueRead(row, f.ident));
    const named = values.find((v) => v.type === 'text' && v.value.trim() !== '');
    if (named) return (named as { value: string }).value;
    const first = values.find((v) => v.type !== 'null');
    if (first) return valueText(first);
  }
  return `#${id}`;
}

function valueText(v: Value): string {
  return v.type === 'boolean' ? String(v.value) : String((v as { value: unknown }).value);
}
