// A role's record filter checked before it is kept, as the host checks it: asked of one record at
// a time, it reads that record's own fields (worked-out ones too) and nothing that summarises other
// records, and it has to be a yes-or-no test.
import type { TableDef } from '../generated/commands';
import { describeKind } from '../../formula/kinds';
import { compiledFor } from './formulaFailure';
import { invalid, refuse, said, withPart } from './refusals';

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
    refuse(invalid(`a record filter is a yes-or-no test, and '${filter}' works out to ${kind}. Try something like Balance > 0.`, said('filter.notTest', { kind, text: filter })));
  }
  return filter;
}
