// What could not stand a field becoming worked out from a formula, found as the host finds it:
// other fields' formulas and rules, the roles' record filters, the steps of buttons and macros, then
// the saved finds, reports and worksheets its new type would break or change.
import type { TableDef } from '../../../wire/generated/commands';
import type { ScopeInput } from '../../../formula/index';
import type { EngineCore } from '../ground/engineCore';
import { compiledFor } from '../schema/formulaFailure';
import { filterWorks } from '../people/grantFilter';
import { asciiOrder } from '../designs/designNames';
import { said } from '../value/refusals';
import { placesWhere, placeWords, stepFits, stepUsesField } from '../designs/stepUses';
import type { TableState } from '../ground/state';
import { retypedDesignUses } from './designsAfterRetype';
import type { ChangeUse } from './changeUse';

const withoutWorkedOut = (table: TableDef): TableDef => ({ ...table, fields: table.fields.filter((f) => !f.calculated) });

/** Every other field whose formula, or one of whose must-be-true rules, compiles before and not after, in field order. */
export function brokenFormulasAndRules(e: EngineCore, t: TableState, before: TableDef, after: TableDef, field: string): ChangeUse[] {
  const reach = e.scopeOf(t).reachable;
  const was: ScopeInput = { table: withoutWorkedOut(before), reachable: reach };
  const now: ScopeInput = { table: withoutWorkedOut(after), reachable: reach };
  const breaks = (formula: string) => compiledFor(formula, was).ok && !compiledFor(formula, now).ok;
  const uses: ChangeUse[] = [];
  for (const other of before.fields) {
    if (other.ident === field) continue;
    const name = other.display_name;
    if (other.formula !== null && breaks(other.formula)) uses.push({ text: `the formula of '${name}'`, said: said('change.use.formula', { field: name }) });
    // One rule is enough to name the field.
    if (other.rules.some((r) => r.rule === 'must_be_true' && breaks(r.formula)))
      uses.push({ text: `a rule on '${name}'`, said: said('change.use.rule', { field: name }) });
  }
  return uses;
}

/** The roles whose record filter on the table works today and no longer would, by name regardless of case. */
function brokenFilters(e: EngineCore, before: TableDef, after: TableDef): ChangeUse[] {
  const suffix = ` ${before.ident}`;
  const filters = [...e.state.grants].flatMap(([key, grant]) =>
    key.endsWith(suffix) && grant.filter !== null ? [{ role: key.slice(0, -suffix.length), filter: grant.filter }] : [],
  );
  filters.sort((a, b) => asciiOrder(a.role, b.role));
  return filters
    .filter(({ filter }) => filterWorks(before, filter) && !filterWorks(after, filter))
    .map(({ role }) => ({ text: `the record filter of the role '${role}'`, said: said('change.use.filter', { role }) }));
}

/** The buttons and macros of the table with a step that uses the field and works today and no longer would. */
function brokenSteps(t: TableState, before: TableDef, after: TableDef, field: string): ChangeUse[] {
  return placesWhere(t, (s) => stepUsesField(s, before, field) && stepFits(s, before) && !stepFits(s, after)).map(placeWords);
}

/** Saved finds, reports and worksheets, when the field's type is another after the change. */
function brokenDesigns(e: EngineCore, t: TableState, before: TableDef, after: TableDef, field: string): ChangeUse[] {
  const was = before.fields.find((f) => f.ident === field);
  const now = after.fields.find((f) => f.ident === field);
  return was && now ? retypedDesignUses(e, t, after, field, was.field_type, now.field_type) : [];
}

/** Everything that could not stand the table changing from `before` to `after` in one field. */
export function usesOfWorkedOutChange(e: EngineCore, t: TableState, before: TableDef, after: TableDef, field: string): ChangeUse[] {
  return [
    ...brokenFormulasAndRules(e, t, before, after, field),
    ...brokenFilters(e, before, after),
    ...brokenSteps(t, before, after, field),
    ...brokenDesigns(e, t, before, after, field),
  ];
}

export const joinedTexts = (uses: readonly ChangeUse[]) => uses.map((u) => u.text).join(', ');
