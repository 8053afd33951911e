// Saved finds and queries that read a field the acting person's role hides, held as reports are: the person
// may not save one, nor save over, rename or delete a stored one, since the parts they cannot see would be
// gone for everyone. Said as such, never as a field that has left the table.
import type { FindInput, QueryInput } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { invalid, refuse, said } from '../value/refusals';

/** Whether a criterion of the find's own table tests one of these fields. */
export const findTestsHidden = (find: FindInput | null | undefined, hidden: Set<string>): boolean =>
  (find?.requests ?? []).some((r) => (r.criteria ?? []).some((c) => !c.via && hidden.has(c.field)));

const queryReadsHidden = (query: QueryInput, hidden: Set<string>): boolean =>
  findTestsHidden(query.find, hidden) ||
  (query.group_by ?? []).some((f) => hidden.has(f)) ||
  (query.summaries ?? []).some((t) => hidden.has(t.field)) ||
  (query.sort ?? []).some((s) => hidden.has(s.field));

function held(kind: string, key: string, name: string, table: string): never {
  const trimmed = name.trim();
  refuse(
    invalid(
      `'${trimmed}' uses a field of '${table}' that your role does not show, so only someone whose role shows it can change or delete this ${kind}`,
      said(key, { name: trimmed, table }),
    ),
  );
}

/** A find the person saves under `name`, and the stored one of that name it replaces, renames or deletes. */
export function checkFindKept(e: EngineCore, table: string, name: string, given: FindInput | null): void {
  if (!e.asUser || !e.state.tables.has(table)) return;
  const hidden = e.hiddenFields(table);
  if (hidden.size === 0) return;
  const t = e.table(table);
  const stored = t.finds.get(name.trim());
  if (findTestsHidden(given, hidden) || (stored && findTestsHidden(stored.find, hidden))) {
    held('find', 'design.findFieldHiddenKept', name, t.def.display_name);
  }
}

/** A query the person saves, and the stored one of `name` it replaces, renames or deletes. */
export function checkQueryKept(e: EngineCore, name: string, given: QueryInput | null): void {
  if (!e.asUser) return;
  for (const query of [given, e.state.queries.get(name.trim())?.design]) {
    if (!query || !e.state.tables.has(query.table)) continue;
    if (queryReadsHidden(query, e.hiddenFields(query.table))) {
      held('query', 'design.queryFieldHiddenKept', name, e.table(query.table).def.display_name);
    }
  }
}
