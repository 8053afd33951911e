// A listing's columns: a field of the report's own table, or a field read through a relationship
// from the one record it picks out on the other side (no value where none matches).
import type { FieldDef, LayoutColumn, Report, Value } from '../../../wire/generated/commands';
import { NULL } from '../value/cellValues';
import type { EngineCore } from '../ground/engineCore';
import { relatedRecords, type Read } from '../records/recordReading';
import { picksOneRecord, relationshipNamed } from '../schema/relationshipListing';
import { invalid, noSuchField, refuse, said } from '../value/refusals';
import { checkReadRight } from '../ground/roleGate';
import type { TableState } from '../ground/state';

export interface ListedColumn {
  field: FieldDef;
  read: (r: Read) => Value;
}

/**
 * Before anything else of the run: every relationship a column reads through is there, and the
 * acting person may read the table it reaches. One that joins nothing here is refused later, in
 * its own words.
 */
export function checkColumnsReach(e: EngineCore, report: Report): void {
  if (report.layout.layout !== 'list') return;
  for (const c of report.layout.columns) {
    if (!c.via) continue;
    const rel = relationshipNamed(e, c.via);
    const far = rel.from.table === report.table ? rel.to.table : rel.to.table === report.table ? rel.from.table : null;
    if (far !== null) checkReadRight(e, far);
  }
}

function relatedColumn(e: EngineCore, t: TableState, column: LayoutColumn, via: string): ListedColumn {
  const rel = relationshipNamed(e, via);
  const fromHere = rel.from.table === t.def.ident;
  if (!fromHere && rel.to.table !== t.def.ident) {
    refuse(invalid(`'${via}' does not join anything to '${t.def.display_name}'`, said('join.notFrom', { name: via, table: t.def.display_name })));
  }
  const far = fromHere ? rel.to : rel.from;
  const farDef = e.visibleDef(e.table(far.table));
  const field = farDef.fields.find((f) => f.ident === column.field) ?? refuse(noSuchField(column.field, farDef.display_name));
  if (!picksOneRecord(farDef, far.fields)) {
    refuse(
      invalid(
        `'${via}' can bring back more than one record per row, so '${field.display_name}' cannot be a column. Put those on a form instead.`,
        said('design.columnSeveral', { field: field.display_name, name: via }),
      ),
    );
  }
  // Records the person may not see on the far side are not there to match.
  return { field, read: (r) => relatedRecords(e, via, t.def.ident, r.record)[0]?.record[field.ident] ?? NULL };
}

/** The columns a list shows, in order, each refused as the run meets it. */
export function listedColumns(e: EngineCore, t: TableState, columns: readonly LayoutColumn[]): ListedColumn[] {
  const own = e.visibleDef(t);
  return columns.map((c) => {
    if (c.via) return relatedColumn(e, t, c, c.via);
    const field = own.fields.find((f) => f.ident === c.field) ?? refuse(noSuchField(c.field, own.display_name));
    return { field, read: (r) => r.record[field.ident] ?? NULL };
  });
}
