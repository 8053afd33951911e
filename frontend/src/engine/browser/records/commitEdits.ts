// Committing a batch of row edits in the in-browser engine, in the host's order, all or nothing.
import type { EngineResponse, HistoryEntry, RowEdit, Value, Whole } from '../../../wire/generated/commands';
import { answer, type EngineCore } from '../ground/engineCore';
import { checkRecord, ClashOutOfSight, typedValues } from './rowChecks';
import { checkChangeInRuleSight, rulesOverHidden } from './rulesInSight';
import { NULL, storedValue } from '../value/cellValues';
import { changeRecordsDenied, denied, invalid, placedAt, Refusal, refuse, said } from '../value/refusals';
import { FIXED_STAMP, freshAudit, lockKey, type StoredRow, type TableState } from '../ground/state';
import { counterSawValue, defaultFor, nextCounterValue } from './fieldDefaults';
import { checkChoiceValue, listChecksFor } from '../schema/tableLists';
import { strandedAfter, strandingRefusal, watchStranding, type RelatedCount } from './commitStranding';
import { shownAfterWrite, sightInUse, sightKey, trueVersionShownAs } from './shownVersions';

const num = (w: Whole): number => Number(w);

export function checkUpdateRight(e: EngineCore, t: TableState): void {
  if (!e.rights(t.def.ident).update) refuse(changeRecordsDenied(t.def.display_name));
}

function recordRightDenied(e: EngineCore, t: TableState, edit: RowEdit): void {
  const rights = e.rights(t.def.ident);
  const name = t.def.display_name;
  if (edit.edit === 'insert' && !rights.create) refuse(denied(`add records to '${name}'`, said('denied.addRecords', { table: name })));
  if (edit.edit === 'update') checkUpdateRight(e, t);
  if (edit.edit === 'delete' && !rights.delete) refuse(denied(`delete records from '${name}'`, said('denied.deleteRecords', { table: name })));
}

export function note(e: EngineCore, t: TableState, id: number, kind: HistoryEntry['kind'], changes: [string, Value, Value][]): void {
  const base = { table: t.def.ident, row_id: id, at: FIXED_STAMP, by: e.state.author, by_user_id: null, kind };
  if (changes.length === 0) {
    e.state.history.push({ ...base, field: null, field_name: null, old: NULL, new: NULL });
    return;
  }
  for (const [field, old, now] of changes) {
    const name = t.def.fields.find((f) => f.ident === field)?.display_name ?? null;
    e.state.history.push({ ...base, field, field_name: name, old, new: now });
  }
}

export const filled = (values: Record<string, Value>) => Object.entries(values).filter(([, v]) => v.type !== 'null');

/** The refusal of a record outside the records the role may work with. */
function outside(t: TableState, adding: boolean): never {
  const table = t.def.display_name;
  if (adding) refuse(invalid(`the record being added is outside the records you may work with in '${table}'`, said('sight.outsideAdding', { table })));
  refuse(invalid(`this record is outside the records you may work with in '${table}'`, said('sight.outside', { table })));
}

// As the host commits: the rights and the locks of every edit first; then each edit in turn is
// typed, fitted to its lists and checked against the table's rules before the next is taken; a
// stale version is told only once every edit has been taken, naming every stale record. A
// refusal leaves nothing written. Given a count of related records, the commit is refused, after
// its stale versions, when it would leave records of other tables matching nothing.
export function commitEdits(
  e: EngineCore,
  t: TableState,
  edits: RowEdit[],
  freeLocks = true,
  strandingCount: RelatedCount | null = null,
  rehearse = false,
): EngineResponse {
  edits.forEach((edit) => recordRightDenied(e, t, edit));
  // The role's filter is asked of the records as the commit has left them so far.
  const filtered = e.asUser && Boolean(e.userGrant(t.def.ident)?.filter);
  const inSight = (id: number) => !filtered || e.visibleRows(t).some((r) => r.id === id);
  edits.forEach((edit, at) => {
    if (edit.edit === 'insert') return;
    const holder = e.state.foreignLocks.get(lockKey(t.def.ident, num(edit.id)));
    // A record out of sight is refused as out of sight by the write, locked or not: who holds it,
    // or that anyone does, is not the caller's to learn.
    if (holder !== undefined && inSight(num(edit.id))) {
      refuse(invalid(`this record is being edited by ${holder} — try again when they have finished`, said('lock.held', { holder }), at));
    }
  });
  const readOnly = e.readOnlyFields(t.def.ident);
  const hidden = e.hiddenFields(t.def.ident);
  const ownKey = e.asUser ? sightKey(hidden) : '';
  // The sight whose shown versions an update keeps; a batch without one asks for none.
  const sightKept = edits.some((edit) => edit.edit === 'update') ? sightInUse(e, t.def.ident) : null;
  const heldBack = rulesOverHidden(t.def, hidden);
  // A field the role hides is typed as one the table lacks, as the host types it.
  const shown = e.visibleDef(t);
  const test = e.recordTest(t);
  const seen = e.asUser ? (test ?? (() => true)) : null;
  // A clash over what the role keeps from the person is judged, in a rehearsal, as their own view of
  // the table would judge it, which holds nothing it clashes with: the record is answered as written.
  const checked = (record: Record<string, Value>, id: number): boolean => {
    try {
      checkRecord(t.def, record, id, t.rows, heldBack, hidden, seen);
      return true;
    } catch (failure) {
      if (rehearse && failure instanceof ClashOutOfSight) return false;
      throw failure;
    }
  };
  // The lists kept in other tables are read once, before any edit is written.
  const named = new Set(edits.flatMap((edit) => (edit.edit === 'delete' ? [] : Object.keys(edit.values))));
  const lists = listChecksFor(e, t.def, named);
  const fitToLists = (values: Record<string, Value>, row: StoredRow | undefined) => {
    for (const check of lists) {
      const given = values[check.field.ident];
      if (given !== undefined) values[check.field.ident] = checkChoiceValue(check, given, row ? (row.values[check.field.ident] ?? NULL) : undefined);
    }
  };

  const before = {
    rows: t.rows.map((r) => ({ ...r, values: { ...r.values }, audit: { ...r.audit } })),
    nextId: t.nextId,
    bin: new Map(e.state.bin),
    history: e.state.history.length,
    fields: t.def.fields.map((f) => ({ ...f })),
  };
  const takeBack = () => {
    t.rows = before.rows;
    t.nextId = before.nextId;
    e.state.bin = before.bin;
    e.state.history.length = before.history;
    t.def.fields = before.fields;
  };
  // Counted before the write, since a deletion or a new key takes away what the count joins on.
  const watched = strandingCount ? watchStranding(e, t, edits, strandingCount) : [];
  const inserted: number[] = [];
  const changedIds: number[] = [];
  // The fields each update wrote, by its place in changedIds.
  const written: string[][] = [];
  const deletedIds: number[] = [];
  const stale: number[] = [];
  const insertOne = (given: Record<string, Value>) => {
    const typed = typedValues(shown, given, readOnly);
    fitToLists(typed, undefined);
    const values: Record<string, Value> = {};
    for (const f of t.def.fields) {
      if (f.calculated) continue;
      const value = typed[f.ident];
      if (value !== undefined && value.type !== 'null') {
        values[f.ident] = value;
        counterSawValue(f, value);
      } else if (f.counts) values[f.ident] = nextCounterValue(f, t.rows);
      // A field sent empty stays empty: its starting value is for a field not sent at all.
      else if (value === undefined) {
        const d = defaultFor(f);
        if (d) values[f.ident] = storedValue(d, f);
      }
    }
    const id = t.nextId;
    const row: StoredRow = { id, version: 0, values, audit: freshAudit(e.state.author) };
    const written = checked(e.recordOf(t, row), id);
    t.nextId += 1;
    if (!written) {
      inserted.push(id);
      return;
    }
    t.rows.push(row);
    if (!inSight(id)) outside(t, true);
    inserted.push(id);
    note(
      e,
      t,
      id,
      'added',
      filled(values).map(([k, v]) => [k, NULL, v]),
    );
  };
  const updateOne = (id: number, version: number, given: Record<string, Value>) => {
    if (!inSight(id)) outside(t, false);
    const typed = typedValues(shown, given, readOnly);
    checkChangeInRuleSight(heldBack, e.visibleDef(t), given);
    const row = t.rows.find((r) => r.id === id);
    fitToLists(typed, row);
    // An update that sets nothing changes nothing, whatever version it names.
    if (Object.keys(typed).length === 0) return;
    // A save at the version the person's sight is shown lands on the true one: what changed since is
    // hidden from them, and stays.
    if (!row || row.version !== trueVersionShownAs(row, ownKey, version)) {
      stale.push(id);
      return;
    }
    const next = { ...row.values, ...typed };
    for (const f of t.def.fields) if (typed[f.ident] !== undefined) counterSawValue(f, typed[f.ident]!);
    for (const k of Object.keys(next)) if (next[k]?.type === 'null') delete next[k];
    if (!checked(e.recordOf(t, { ...row, values: next }), row.id)) {
      changedIds.push(row.id);
      written.push(Object.keys(typed));
      return;
    }
    const changes = Object.entries(typed)
      .filter(([k, v]) => JSON.stringify(row.values[k] ?? NULL) !== JSON.stringify(v))
      .map(([k, v]): [string, Value, Value] => [k, row.values[k] ?? NULL, v]);
    const was = { version: row.version, audit: row.audit };
    row.values = next;
    row.version += 1;
    row.audit = { ...row.audit, updated_at: FIXED_STAMP, updated_by: e.state.author };
    row.shown = shownAfterWrite(row, sightKept, Object.keys(typed), was);
    changedIds.push(row.id);
    written.push(Object.keys(typed));
    note(e, t, row.id, 'changed', changes);
  };
  const deleteOne = (id: number, version: number) => {
    if (!inSight(id)) outside(t, false);
    const index = t.rows.findIndex((r) => r.id === id);
    if (index < 0 || t.rows[index]!.version !== version) {
      stale.push(id);
      return;
    }
    const row = t.rows.splice(index, 1)[0]!;
    e.state.bin.set(lockKey(t.def.ident, row.id), row);
    deletedIds.push(row.id);
    note(
      e,
      t,
      row.id,
      'deleted',
      filled(row.values).map(([k, v]) => [k, v, NULL]),
    );
  };
  try {
    edits.forEach((edit, at) => {
      try {
        if (edit.edit === 'insert') insertOne(edit.values);
        else if (edit.edit === 'update') updateOne(num(edit.id), num(edit.version), edit.values);
        else deleteOne(num(edit.id), num(edit.version));
      } catch (failure) {
        if (failure instanceof Refusal) throw new Refusal(placedAt(failure.error, at));
        throw failure;
      }
    });
    if (stale.length > 0) refuse({ error: 'stale', data: { table: t.def.ident, rows: stale } });
    const stranded = strandedAfter(e, t, watched);
    if (stranded.length > 0) refuse(strandingRefusal(stranded));
  } catch (failure) {
    takeBack();
    throw failure;
  }
  // A rehearsal answers as the commit would and leaves the table as it found it.
  if (rehearse) {
    takeBack();
    // The id a rehearsed record would get tells how many came before it: a person whose role narrows the
    // table is answered 0 for each, as the host answers.
    const ids = e.narrows(t) ? inserted.map(() => 0) : inserted;
    return answer('committed', { inserted: ids, updated: changedIds.length, deleted: deletedIds.length });
  }
  // The new records first, then each change and deletion in the order of its edit, as the host tells them.
  for (const id of inserted) e.publish({ notice: 'row_changed', table: t.def.ident, id });
  for (const edit of edits) {
    if (edit.edit === 'update') {
      const at = changedIds.indexOf(num(edit.id));
      if (at >= 0) e.publish({ notice: 'row_changed', table: t.def.ident, id: num(edit.id) }, written[at]);
    }
    if (edit.edit === 'delete' && deletedIds.includes(num(edit.id))) e.publish({ notice: 'row_deleted', table: t.def.ident, id: num(edit.id) });
  }
  for (const key of freeLocks ? [...e.state.ownLocks] : []) {
    const [table = '', id] = key.split(' ');
    if (table !== t.def.ident) continue;
    e.state.ownLocks.delete(key);
    e.publish({ notice: 'record_freed', table, id: Number(id) });
  }
  return answer('committed', { inserted, updated: changedIds.length, deleted: deletedIds.length });
}
