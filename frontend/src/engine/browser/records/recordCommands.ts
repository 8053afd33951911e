// The in-browser engine's record commands: reading, locating, committing, putting back, filling,
// exporting and the history of records.
import type { FindInput, HistoryEntry, SortKeyInput, Whole } from '../../../wire/generated/commands';
import { answer, type EngineCore } from '../ground/engineCore';
import type { Handlers } from '../ground/handlerTypes';
import { columnsOf, foundRecords, relatedRecords, rowOf } from './recordReading';
import { ownSightKey } from './shownVersions';
import { checkRecord } from './rowChecks';
import { NULL } from '../value/cellValues';
import { csvText } from './csvText';
import { changeRecordsDenied, denied, invalid, noSuchField, refuse, said } from '../value/refusals';
import { lockKey, type StoredRow, type TableState } from '../ground/state';
import { checkFindFields, checkFindSight, checkFindToRun, checkSortToRun } from './findRun';
import { locateRecord } from './locateRecord';
import { checkReadRight } from '../ground/roleGate';
import { relationshipNamed } from '../schema/relationshipListing';
import { checkFoundCount, fillEdits, fillSource, fillTarget } from './fillField';
import { checkUpdateRight, commitEdits, filled, note } from './commitEdits';
import { checkPutBackInRuleSight, rulesOverHidden } from './rulesInSight';

const HISTORY_PAGE = 500;

// As the host reads: the find judged against the person's sight and the table's fields, then the sort.
function checkFindAndSort(e: EngineCore, t: TableState, find: FindInput | null | undefined, sort: SortKeyInput[] | undefined): void {
  checkFindToRun(e, t, find);
  checkSortToRun(e, t, sort);
}

const num = (w: Whole): number => Number(w);

function history(e: EngineCore, entries: HistoryEntry[], page: number) {
  const hidden = (table: string) => e.hiddenFields(table);
  const seen = entries.filter((h) => h.field === null || !hidden(h.table).has(h.field)).reverse();
  const start = page * HISTORY_PAGE;
  return answer('history', {
    entries: seen.slice(start, start + HISTORY_PAGE),
    more: seen.length > start + HISTORY_PAGE,
    recorded_since: e.state.recordedSince,
    nothing_before: e.state.recordedSince,
  });
}

// Whose history the person may read: with a role that narrows the table, only that of the records
// in sight now (not of deleted ones); otherwise every record's, deleted or not.
function inSight(e: EngineCore, t: TableState): (id: number) => boolean {
  if (!e.narrows(t)) return () => true;
  const ids = new Set(e.visibleRows(t).map((r) => r.id));
  return (id) => ids.has(id);
}

function seenRecord(e: EngineCore, t: TableState, id: number): StoredRow {
  const row = e.visibleRows(t).find((r) => r.id === id);
  if (!row) {
    refuse(
      invalid(
        `there is no record ${id} in '${t.def.display_name}' that you can see`,
        said('sight.noSuchRecord', { id: String(id), table: t.def.display_name }),
      ),
    );
  }
  return row;
}

/** A page holds at most this many records, as the host's; a limit of 0 counts as 1. */
export const MOST_PAGE_ROWS = 1000;

/** The records of one page: `limit` of them from `offset`, the limit held to 1…the page maximum. */
const pageOf = <T>(found: T[], offset: number, limit: number): T[] => found.slice(offset, offset + Math.min(Math.max(limit, 1), MOST_PAGE_ROWS));

/**
 * A relationship's key fields on one side must be ones the person's role shows: the records on the
 * far side show the near key values they match, so a hidden key on either side is refused as if the
 * field were not there.
 */
function checkKeysShown(e: EngineCore, t: TableState, keys: string[]): void {
  const shown = e.visibleDef(t).fields;
  const missing = keys.find((k) => k !== '_id' && !shown.some((f) => f.ident === k));
  if (missing !== undefined) refuse(invalid(`no field '${missing}'`, said('join.noKeyField', { field: missing })));
}

export const recordHandlers = {
  query_rows: (e, a) => {
    const t = e.table(a.table);
    checkFindAndSort(e, t, a.find, a.sort);
    const found = foundRecords(e, t, a.find, a.sort);
    const columns = columnsOf(e, t);
    const offset = num(a.offset ?? 0);
    return answer('rows', {
      columns,
      rows: pageOf(found, offset, a.limit).map((r) => rowOf(columns, r, ownSightKey(e, t.def.ident))),
      offset,
      total: found.length,
      table_total: e.visibleRows(t).length,
    });
  },
  found_ids: (e, a) => {
    const t = e.table(a.table);
    checkFindAndSort(e, t, a.find, a.sort);
    return answer(
      'ids',
      foundRecords(e, t, a.find, a.sort).map((r) => r.row.id),
    );
  },
  read_records: (e, a) => {
    const t = e.table(a.table);
    const columns = columnsOf(e, t);
    const all = foundRecords(e, t, null, undefined);
    const rows = a.ids.map((id) => all.find((r) => r.row.id === num(id))).filter((r) => r !== undefined);
    const key = ownSightKey(e, t.def.ident);
    return answer('records', { columns, rows: rows.map((r) => rowOf(columns, r, key)) });
  },
  locate_record: locateRecord,
  related_rows: (e, a) => {
    const rel = relationshipNamed(e, a.relationship);
    const t = e.table(a.table);
    const farIdent = rel.from.table === t.def.ident ? rel.to.table : rel.to.table === t.def.ident ? rel.from.table : null;
    if (farIdent === null) refuse(invalid(`'${rel.name}' does not join anything to '${a.table}'`, said('join.notFrom', { name: rel.name, table: a.table })));
    checkReadRight(e, farIdent);
    const near = rel.from.table === t.def.ident ? rel.from : rel.to;
    const farSide = near === rel.from ? rel.to : rel.from;
    checkKeysShown(e, t, near.fields);
    const row = seenRecord(e, t, num(a.id));
    const far = e.table(farIdent);
    const columns = columnsOf(e, far);
    // A record with no key joins nothing, whatever page or order was asked for.
    const record = e.recordOf(t, row);
    if (near.fields.some((f) => (record[f] ?? NULL).type === 'null')) return answer('rows', { columns, rows: [], offset: 0, total: 0, table_total: 0 });
    checkKeysShown(e, far, farSide.fields);
    checkSortToRun(e, far, a.sort, far.def.display_name);
    const ids = new Set(relatedRecords(e, a.relationship, t.def.ident, record).map((r) => r.row.id));
    const found = foundRecords(e, far, null, a.sort).filter((r) => ids.has(r.row.id));
    const offset = num(a.offset ?? 0);
    return answer('rows', {
      columns,
      rows: pageOf(found, offset, a.limit).map((r) => rowOf(columns, r, ownSightKey(e, farIdent))),
      offset,
      total: found.length,
      table_total: found.length,
    });
  },
  commit_edit: (e, a) => {
    const related = recordHandlers.related_rows;
    const count = (relationship: string, id: number) => {
      const page = related(e, { relationship, table: a.table, id, sort: [], offset: 0, limit: 1 });
      return page.response === 'rows' ? Number(page.data.total) : 0;
    };
    return commitEdits(e, e.table(a.table), a.edits, true, a.refuse_stranding ? count : null, a.rehearse === true);
  },
  restore_deleted: (e, a) => {
    const t = e.table(a.table);
    const name = t.def.display_name;
    const ids = [...a.ids].map(num).sort((x, y) => x - y);
    // A copy out of the sight of a role that narrows the table is answered as no copy, before anything
    // else is said of it, as the host answers: every other answer would tell that the record was there.
    const inSight = e.recordTest(t) ?? (() => true);
    const copies = ids.map((id) => {
      const row = e.state.bin.get(lockKey(t.def.ident, id));
      if (!row || !inSight(row))
        refuse(
          invalid(
            `record ${id} in '${name}' can no longer be put back — it was deleted too long ago, or the database has been reopened since`,
            said('undelete.gone', { id: String(id), table: name }),
          ),
        );
      return row;
    });
    // A rule over a field the role hides would tell the hidden value by its verdict on the copy: the
    // putting back is refused as the person's change of such a field is.
    if (copies.length > 0) checkPutBackInRuleSight(rulesOverHidden(t.def, e.hiddenFields(t.def.ident)), e.visibleDef(t));
    const back: StoredRow[] = copies.map((row) => {
      const id = row.id;
      if (t.rows.some((r) => r.id === id))
        refuse(
          invalid(
            `a record added to '${name}' since has taken the deleted one's place, so it cannot be put back — it is in the restore points`,
            said('undelete.placeTaken', { table: name }),
          ),
        );
      return row;
    });
    // A clash with what the role keeps from the person names none of it, as the host's.
    const seen = e.asUser ? (e.recordTest(t) ?? (() => true)) : null;
    for (const row of back) checkRecord(t.def, e.recordOf(t, row), row.id, [...t.rows, ...back], [], e.hiddenFields(t.def.ident), seen);
    for (const row of back) {
      e.state.bin.delete(lockKey(t.def.ident, row.id));
      t.rows.push(row);
      note(
        e,
        t,
        row.id,
        'restored',
        filled(row.values).map(([k, v]) => [k, NULL, v]),
      );
      e.publish({ notice: 'row_changed', table: t.def.ident, id: row.id });
    }
    t.rows.sort((x, y) => x.id - y.id);
    return answer('committed', { inserted: back.map((r) => r.id), updated: 0, deleted: 0 });
  },
  fill_field: (e, a) => {
    const t = e.table(a.table);
    // As the host fills: the right first, then the find as every find is judged, then the field
    // and what it is filled with, then the find's own fields.
    checkUpdateRight(e, t);
    const far = checkFindSight(e, t, a.find);
    const { visible, field } = fillTarget(e, t, a.field);
    const source = fillSource(e, t, visible, field, a.formula);
    checkFindFields(e, t, a.find, far);
    const found = foundRecords(e, t, a.find, undefined);
    checkFoundCount(found.length, num(a.expect));
    const edits = fillEdits(
      e,
      t,
      visible,
      field,
      source,
      found.map((r) => r.row),
    );
    // A fill leaves the person's own locks held: it is no save of the record they have open.
    if (edits.length > 0) commitEdits(e, t, edits, false);
    return answer('filled', { changed: edits.length });
  },
  export_csv: (e, a) => {
    // Only the owner at the computer that holds the file writes there; a signed-in user is at a desk.
    if (e.state.remoteDesk || e.asUser) {
      refuse(
        denied('write a file on the computer that holds the database — export from your own desk writes it on your own computer', said('denied.exportAtHost')),
      );
    }
    const t = e.table(a.table);
    checkFindAndSort(e, t, a.find, a.sort);
    const found = foundRecords(e, t, a.find, a.sort);
    const text = csvText(
      e.visibleDef(t).fields,
      found.map((r) => r.record),
      a.columns ?? null,
    );
    e.state.written.set(a.path, text);
    e.options.onExport?.(a.path, text);
    return answer('exported', { records: found.length });
  },
  export_csv_text: (e, a) => {
    const t = e.table(a.table);
    checkFindAndSort(e, t, a.find, a.sort);
    const found = foundRecords(e, t, a.find, a.sort);
    return answer('csv_text', {
      text: csvText(
        e.visibleDef(t).fields,
        found.map((r) => r.record),
        a.columns ?? null,
      ),
      records: found.length,
    });
  },
  record_history: (e, a) => {
    const t = e.table(a.table);
    const seen = inSight(e, t);
    return history(
      e,
      e.state.history.filter((h) => h.table === t.def.ident && h.row_id === num(a.id) && seen(num(h.row_id))),
      0,
    );
  },
  table_history: (e, a) => {
    const t = e.table(a.table);
    const since = a.since ?? null;
    const seen = inSight(e, t);
    return history(
      e,
      e.state.history.filter((h) => h.table === t.def.ident && (since === null || h.at >= since) && seen(num(h.row_id))),
      a.page ?? 0,
    );
  },
  lock_record: (e, a) => {
    const t = e.table(a.table);
    const rights = e.rights(t.def.ident);
    if (!rights.update && !rights.delete) {
      refuse(changeRecordsDenied(t.def.display_name));
    }
    const id = num(a.id);
    seenRecord(e, t, id);
    const key = lockKey(t.def.ident, id);
    const holder = e.state.foreignLocks.get(key);
    if (holder !== undefined) return answer('lock', { yours: false, holder });
    if (!e.state.ownLocks.has(key)) {
      e.state.ownLocks.add(key);
      e.publish({ notice: 'record_busy', table: t.def.ident, id, holder: e.state.author, yours: true });
    }
    return answer('lock', { yours: true, holder: e.state.author });
  },
  unlock_record: (e, a) => {
    const key = lockKey(a.table, num(a.id));
    if (e.state.ownLocks.delete(key)) e.publish({ notice: 'record_freed', table: a.table, id: num(a.id) });
    return answer('done');
  },
  ensure_sort_index: (e, a) => {
    const t = e.table(a.table);
    // The host names the table by its ident here, and indexes only the table's own fields.
    if (!t.def.fields.some((f) => f.ident === a.field)) refuse(noSuchField(a.field, t.def.ident));
    t.sortIndexed.add(a.field);
    return answer('done');
  },
} satisfies Partial<Handlers>;
