// The checks a find and a sort pass before they are worked out for the acting person, in the
// host's order: no search by a field the person's role hides, every relationship the find goes
// through there, joining the table and reaching a table the person may read; then, request by
// request, each criterion on the table's fields the person sees and its value of the field's
// kind, the table's own criteria before those of each relationship they go through.
import type { Criterion, FindInput, SortKeyInput } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { checkCriterion, criteriaOf } from '../designs/findCheck';
import { denied, invalid, noSuchField, refuse, said } from '../value/refusals';
import { relationshipNamed } from '../schema/relationshipListing';
import { checkReadRight } from '../ground/roleGate';
import type { TableState } from '../ground/state';

/** Refuses the first field the role hides, in the table's order, that the find searches the table by. */
function checkSearchSight(e: EngineCore, t: TableState, searched: string[]): void {
  if (!e.asUser) return;
  const hidden = e.hiddenFields(t.def.ident);
  for (const f of t.def.fields) {
    if (!hidden.has(f.ident) || !searched.includes(f.ident)) continue;
    const table = t.def.display_name;
    refuse(
      denied(`search by '${f.display_name}' in '${table}': your role does not show that field`, said('denied.searchHidden', { field: f.display_name, table })),
    );
  }
}

/**
 * Refuses a find through a relationship that joins on a field the role hides on either side: which
 * records it keeps would tell whether their keys are equal.
 */
function checkJoinSight(e: EngineCore, t: TableState, other: TableState, name: string): void {
  if (!e.asUser) return;
  const rel = relationshipNamed(e, name);
  const [near, far] = rel.from.table === t.def.ident ? [rel.from, rel.to] : [rel.to, rel.from];
  const hiddenIn = (table: TableState, keys: string[]) => {
    const hidden = e.hiddenFields(table.def.ident);
    return keys.some((k) => k !== '_id' && hidden.has(k));
  };
  if (!hiddenIn(t, near.fields) && !hiddenIn(other, far.fields)) return;
  const table = t.def.display_name;
  refuse(
    denied(
      `search through '${name}' in '${table}': your role does not show a field it joins on`,
      said('denied.searchJoinHidden', { relationship: name, table }),
    ),
  );
}

/** The table on the other side of a relationship the find goes through from `t`. */
function farTable(e: EngineCore, t: TableState, name: string): TableState {
  const rel = relationshipNamed(e, name);
  const far = rel.from.table === t.def.ident ? rel.to.table : rel.to.table === t.def.ident ? rel.from.table : null;
  if (far === null) refuse(invalid(`'${name}' does not join anything to '${t.def.display_name}'`, said('join.notFrom', { name, table: t.def.display_name })));
  return e.table(far);
}

/**
 * Refuses a find that searches by a field the role hides, here or through a relationship, or that
 * goes through a relationship that is not there, joins nothing here or reaches a table the person
 * may not read; the tables it reaches by each relationship's name.
 */
export function checkFindSight(e: EngineCore, t: TableState, find: FindInput | null | undefined): Map<string, TableState> {
  const far = new Map<string, TableState>();
  if (!find) return far;
  const criteria = criteriaOf(find);
  checkSearchSight(
    e,
    t,
    criteria.flatMap((c) => (c.via ? [] : [c.field])),
  );
  // Each relationship once, in the byte order of the names.
  const names = [...new Set(criteria.flatMap((c) => (c.via ? [c.via] : [])))].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  for (const name of names) {
    const other = farTable(e, t, name);
    checkReadRight(e, other.def.ident);
    checkSearchSight(
      e,
      other,
      criteria.flatMap((c) => (c.via === name ? [c.field] : [])),
    );
    checkJoinSight(e, t, other, name);
    far.set(name, other);
  }
  return far;
}

/** Refuses a criterion on a field the person does not see, or whose value is not of the field's kind, in the order the find is worked out. */
export function checkFindFields(e: EngineCore, t: TableState, find: FindInput | null | undefined, far: Map<string, TableState>): void {
  if (!find) return;
  const seen = e.visibleDef(t);
  for (const request of find.requests ?? []) {
    const own = (request.criteria ?? []) as Criterion[];
    for (const c of own) if (!c.via) checkCriterion(c, seen);
    const through = [...new Set(own.flatMap((c) => (c.via ? [c.via] : [])))];
    for (const name of through) {
      const farSeen = e.visibleDef(far.get(name) ?? farTable(e, t, name));
      for (const c of own) if (c.via === name) checkCriterion(c, farSeen);
    }
  }
}

/** Both checks of a find before it runs, the person's sight first. */
export function checkFindToRun(e: EngineCore, t: TableState, find: FindInput | null | undefined): void {
  checkFindFields(e, t, find, checkFindSight(e, t, find));
}

/**
 * Refuses a sort by a field the acting person does not see on the table, naming the table as sent
 * (the records of a relationship name it by its display name, as the host does).
 */
export function checkSortToRun(e: EngineCore, t: TableState, sort: SortKeyInput[] | undefined, named = t.def.ident): void {
  const seen = e.visibleDef(t).fields;
  for (const key of sort ?? []) if (!seen.some((f) => f.ident === key.field)) refuse(noSuchField(key.field, named));
}
