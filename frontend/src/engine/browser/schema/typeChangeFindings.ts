// What holds a field back from a new type, in the host's words: its rules, the tests and formulas
// that read it, values the conversion would lose or repeat, and choice lists it would empty.
import type { FieldDef, FieldType, Said, TableDef } from '../../../wire/generated/commands';
import type { EngineCore } from '../engineCore';
import { holdsSaid, valueText } from '../records/cellValues';
import type { TableState } from '../state';
import { typePlural } from './typeWords';
import { passes, said, withList, withPart } from '../refusals';
import { placesWhere, placeWords, stepFits, stepUsesField, testOf } from '../designs/stepUses';
import { brokenFormulasAndRules, joinedTexts } from './workedOutUses';
import { checkStrictValue } from '../records/strictValue';
import { listSourceOf, tablesInFileOrder } from './fieldUsage';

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
