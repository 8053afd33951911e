// A role's grant on a table checked before it is kept, as the host checks it. Its record filter,
// asked of one record at a time, reads that record's own fields (worked-out ones too) and nothing
// that summarises other records, and it has to be a yes-or-no test. Its field access names fields
// by their idents: a field of the table, or one the file still remembers.
import type { FieldAccessKind, TableDef } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import type { TableState } from '../ground/state';
import { byBytes } from '../value/textOrder';
import { describeKind } from '../../../formula/kinds';
import { compiledFor } from '../schema/formulaFailure';
import { invalid, passes, refuse, said, withPart } from '../value/refusals';

/** The filter as kept (trimmed, or none when blank), or the host's refusal of it. */
export function checkedRecordFilter(table: TableDef, given: string | null | undefined): string | null {
  const filter = given?.trim() ?? '';
  if (filter === '') return null;
  const c = compiledFor(filter, { table, readsWorkedOut: true });
  if (!c.ok) refuse(invalid(`this record filter will not do: ${c.text}`, withPart(said('filter.wontDo'), 'why', c.text, c.said)));
  const summary = table.fields.find((f) => f.summarises && c.formula.uses.includes(f.ident));
  if (summary) {
    refuse(
      invalid(
        `a record filter is asked of one record at a time, so it cannot read '${summary.display_name}', which summarises other records`,
        said('filter.summary', { field: summary.display_name }),
      ),
    );
  }
  if (c.formula.summarises.length > 0) {
    refuse(invalid('a record filter is asked of one record at a time, so it cannot summarise other records', said('filter.summarisesOthers')));
  }
  if (c.formula.kind.name !== 'boolean') {
    const kind = describeKind(c.formula.kind);
    refuse(
      invalid(
        `a record filter is a yes-or-no test, and '${filter}' works out to ${kind}. Try something like Balance > 0.`,
        said('filter.notTest', { kind, text: filter }),
      ),
    );
  }
  return filter;
}

/** The filter compiles on the table and decides yes or no. */
export const filterWorks = (table: TableDef, filter: string): boolean => passes(() => checkedRecordFilter(table, filter));

/**
 * The idents the file remembers of a table's fields besides its own: those its history names, and
 * those any role's field access names, so access set on a field that has gone is kept for it.
 */
function rememberedIdents(e: EngineCore, t: TableState): Set<string> {
  const idents = new Set<string>();
  for (const h of e.state.history) if (h.table === t.def.ident && h.field !== null) idents.add(h.field);
  for (const [key, grant] of e.state.grants) if (key.endsWith(` ${t.def.ident}`)) Object.keys(grant.field_access).forEach((k) => idents.add(k));
  return idents;
}

/** The field access as kept, its idents in byte order, or the host's refusal of the first ident (in that order) that names no field. */
export function checkedFieldAccess(e: EngineCore, t: TableState, given: Record<string, FieldAccessKind>): Record<string, FieldAccessKind> {
  const idents = Object.keys(given).sort(byBytes);
  const remembered = idents.length > 0 ? rememberedIdents(e, t) : new Set<string>();
  const kept: Record<string, FieldAccessKind> = {};
  for (const ident of idents) {
    if (!t.def.fields.some((f) => f.ident === ident) && !remembered.has(ident)) {
      refuse(
        invalid(`no field '${ident}' in '${t.def.display_name}' to set access on`, said('people.noSuchField', { field: ident, table: t.def.display_name })),
      );
    }
    kept[ident] = given[ident]!;
  }
  return kept;
}
