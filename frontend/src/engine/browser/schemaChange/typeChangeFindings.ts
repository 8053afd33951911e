// What holds a field back from a new type, in the host's words: its rules, the tests and formulas
// that read it, values the conversion would lose or repeat, and choice lists it would empty.
import type { FieldDef, FieldType, Said, TableDef } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { holdsSaid, valueText } from '../value/cellValues';
import type { TableState } from '../ground/state';
import { typePlural } from '../schema/typeWords';
import { passes, said, withList, withPart } from '../value/refusals';
import { placesWhere, placeWords, stepFits, stepUsesField, testOf } from '../designs/stepUses';
import { brokenFormulasAndRules, joinedTexts } from './workedOutUses';
import { checkStrictValue } from '../value/strictValue';
import { listSourceOf, tablesInFileOrder } from './fieldUsage';
import { checkRelationship } from '../schema/relationshipCheck';
import { asciiOrder } from '../designs/designNames';

/** What holds a stored field back from a new type before its values are read: its rules, the tests and the formulas that read it. */
export function retypeFinding(e: EngineCore, t: TableState, f: FieldDef, to: FieldType): [string, Said] | null {
  const name = f.display_name;
  if (f.rules.length > 0) {
    return [
      `'${name}' has rules written in its current type. Remove them first, change the type, then put them back in the new one.`,
      said('change.hasRules', { field: name }),
    ];
  }
  const after: TableDef = { ...t.def, fields: t.def.fields.map((x) => (x.ident === f.ident ? { ...x, field_type: to } : x)) };
  const holds = typePlural(to);
  const holdsPart = (key: string) => withPart(said(key, { field: name }), 'holds', holds, holdsSaid(to));
  // A test that decides today and no longer would; one that never worked is not this change's doing.
  const tests = placesWhere(t, (s) => {
    const test = testOf(s);
    return test !== null && stepUsesField(test, t.def, f.ident) && stepFits(test, t.def) && !stepFits(test, after);
  }).map(placeWords);
  if (tests.length > 0) {
    const test = tests.length === 1 ? 'test' : 'tests';
    return [
      `'${name}' is read by the ${test} in ${joinedTexts(tests)}, which would no longer work once it holds ${holds} \u2014 change the ${test} first`,
      withList(holdsPart('change.readByTest'), 'uses', tests),
    ];
  }
  const broken = brokenFormulasAndRules(e, t, t.def, after, f.ident);
  if (broken.length > 0) {
    return [
      `'${name}' is used by ${joinedTexts(broken)}, which would no longer work once it holds ${holds} \u2014 change ${broken.length === 1 ? 'that' : 'those'} first.`,
      withList(holdsPart('change.usedByRetyped'), 'uses', broken),
    ];
  }
  return null;
}

/** The refusal of what a conversion would lose, if any. */
export function lossesFinding(f: FieldDef, to: FieldType, tally: { lost: number; repeats: number }): [string, Said] | null {
  const holds = typePlural(to);
  if (tally.lost > 0 && f.required) {
    return [
      `${tally.lost} value(s) in '${f.display_name}' cannot be held as ${holds} and would be left empty, and the field is required. Sort those out first, or make the field optional.`,
      withPart(said('change.requiredLoses', { count: String(tally.lost), field: f.display_name }), 'holds', holds, holdsSaid(to)),
    ];
  }
  if (tally.repeats > 0) {
    return [
      `'${f.display_name}' allows no duplicates, and ${tally.repeats} value(s) would repeat once held as ${holds}.`,
      withPart(said('change.repeats', { count: String(tally.repeats), field: f.display_name }), 'holds', holds, holdsSaid(to)),
    ];
  }
  return null;
}

/** A choice list of any table that picks its rows by a value of the field the new type could not hold: the list would be empty. */
export function emptiedListFinding(e: EngineCore, t: TableState, f: FieldDef, to: FieldType): [string, Said] | null {
  for (const other of tablesInFileOrder(e)) {
    for (const list of other.def.fields) {
      const from = listSourceOf(list);
      const when = from?.table === t.def.ident ? from.when : null;
      if (!when || when.field !== f.ident) continue;
      // Text is matched as text, its case and its blanks aside.
      if (when.value.type === 'text' && (to.kind === 'text' || to.kind === 'memo')) continue;
      if (passes(() => checkStrictValue(when.value, to, f.display_name))) continue;
      const holds = typePlural(to);
      const value = valueText(when.value);
      const table = other.def.display_name;
      return [
        `'${f.display_name}' chooses the rows of the list for '${list.display_name}' in '${table}': the rows where it holds '${value}'. Once it holds ${holds}, it could not hold '${value}', and the list would be empty. Change that list first.`,
        withPart(said('change.choosesList', { field: f.display_name, list: list.display_name, table, value }), 'holds', holds, holdsSaid(to)),
      ];
    }
  }
  return null;
}

const shownKey = (def: TableDef, ident: string) => (ident === '_id' ? 'Record number' : (def.fields.find((x) => x.ident === ident)?.display_name ?? ident));

/**
 * The first relationship (by name) matching on the field that could meet its other side and could
 * not once the field holds the new type: every related panel and summary over it would find nothing.
 * One that could not meet before is not this change's doing.
 */
export function brokenJoinFinding(e: EngineCore, t: TableState, f: FieldDef, to: FieldType): [string, Said] | null {
  const table = t.def.ident;
  const changed: TableDef = { ...t.def, fields: t.def.fields.map((x) => (x.ident === f.ident ? { ...x, field_type: to } : x)) };
  const joins = [...e.state.relationships.values()]
    .filter((r) => (r.from.table === table && r.from.fields.includes(f.ident)) || (r.to.table === table && r.to.fields.includes(f.ident)))
    .sort((a, b) => asciiOrder(a.name, b.name));
  for (const r of joins) {
    const from = e.state.tables.get(r.from.table)?.def;
    const toDef = e.state.tables.get(r.to.table)?.def;
    if (!from || !toDef) continue;
    if (!passes(() => checkRelationship(r, r.name, from, toDef, []))) continue;
    const fromAfter = r.from.table === table ? changed : from;
    const toAfter = r.to.table === table ? changed : toDef;
    if (passes(() => checkRelationship(r, r.name, fromAfter, toAfter, []))) continue;
    const onFrom = r.from.table === table && r.from.fields.includes(f.ident);
    const near = onFrom ? r.from : r.to;
    const far = onFrom ? r.to : r.from;
    const farDef = onFrom ? toDef : from;
    const otherIdent = far.fields[near.fields.indexOf(f.ident)];
    const other = otherIdent === undefined ? '' : shownKey(farDef, otherIdent);
    const holds = typePlural(to);
    const name = f.display_name;
    return [
      `'${name}' is matched with '${other}' in '${farDef.display_name}' by the relationship '${r.name}', and once it holds ${holds} their values could never be equal: the relationship would find no records. Change or remove the relationship first.`,
      withPart(said('change.breaksJoin', { field: name, other, table: farDef.display_name, name: r.name }), 'holds', holds, holdsSaid(to)),
    ];
  }
  return null;
}
