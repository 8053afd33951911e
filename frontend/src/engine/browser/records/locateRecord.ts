// A record's place among the records a find gives, as the host answers it: a record that is not
// there, or that the person's role keeps out of sight, or that is not the one a link was made
// for, is refused in the host's words before the find is worked out.
import type { LocateRecordArgs } from '../../../wire/generated/commands';
import { answer, type EngineCore } from '../ground/engineCore';
import { checkFindFields, checkFindSight, checkSortToRun } from './findRun';
import { foundRecords } from './recordReading';
import { invalid, notFound, refuse, said } from '../value/refusals';
import type { TableState } from '../ground/state';

function refused(e: EngineCore, t: TableState, id: number, notTheOne: boolean, narrowed: boolean): never {
  const table = t.def.display_name;
  const params = { id: String(id), table };
  if (notTheOne) {
    refuse(
      invalid(
        `Record ${id} in '${table}' isn't the one this link was made for: it was added later, or in another copy of this file.`,
        said('record.notTheOne', params),
      ),
    );
  }
  // Someone whose role narrows the table learns neither whether the record exists nor whether it was deleted.
  if (narrowed) refuse(invalid(`There is no record ${id} in '${table}' that you can see.`, said('record.noneInSight', params)));
  if (id >= 1 && id < t.nextId) refuse(notFound(`record ${id} in '${table}' any more — it has been deleted`, said('record.deleted', params)));
  refuse(notFound(`record ${id} in '${table}'`, said('record.none', params)));
}

export function locateRecord(e: EngineCore, a: LocateRecordArgs) {
  const t = e.table(a.table);
  const id = Number(a.id);
  const far = checkFindSight(e, t, a.find);
  const narrowed = e.narrows(t);
  const row = t.rows.find((r) => r.id === id);
  if (!row) refused(e, t, id, false, narrowed);
  if (narrowed && !e.visibleRows(t).includes(row)) refused(e, t, id, false, true);
  const made = a.made ?? null;
  if (made !== null && row.audit.created_at !== made) refused(e, t, id, true, narrowed);
  checkFindFields(e, t, a.find, far);
  checkSortToRun(e, t, a.sort);
  const at = foundRecords(e, t, a.find, a.sort).findIndex((r) => r.row.id === id);
  return answer('located', { position: at < 0 ? null : at });
}
