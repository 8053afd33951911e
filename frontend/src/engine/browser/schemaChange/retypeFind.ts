// A kept find carried over to a field's new type as the host carries it, or nothing when it
// cannot follow.
import type { Criterion, FieldType, Find, FindInput, TableDef, Value, Variable } from '../../../wire/generated/commands';
import { isFindMark, undoOlderFind } from '../../olderComputers';
import { findOf } from '../designs/designShapes';
import { checkFindWithoutVariables } from '../designs/findCheck';
import { fitValue } from '../value/fitValue';
import { plainCopy } from '../value/plainCopy';
import { passes } from '../value/refusals';
import { variableTestAllowed } from '../designs/variableDesigns';

/** A compared value as the new type holds it; a null, or one it cannot hold, cannot follow. */
function carriedValue(value: Value, to: FieldType): Value | null {
  if (value.type === 'null') return null;
  const fitted = fitValue(value, to);
  return fitted === null || fitted.type === 'null' ? null : fitted;
}

/** Carries the criterion's compared values into the new type in place; false when one cannot follow. */
function carryCriterion(c: Criterion, variables: readonly Variable[], to: FieldType): boolean {
  if (c.variable != null) {
    const v = variables.find((x) => x.ident === c.variable);
    // Stored, the criterion compares with the variable's note; its real test is beside it.
    const working = c.variable_test ? { ...c, ...c.variable_test } : c;
    return v !== undefined && variableTestAllowed(working, to.kind, v.field_type.kind);
  }
  if (isFindMark(c)) return true;
  switch (c.test) {
    case 'is':
    case 'is_not':
    case 'less_than':
    case 'at_most':
    case 'more_than':
    case 'at_least': {
      const v = carriedValue(c.value, to);
      if (v === null) return false;
      c.value = v;
      return true;
    }
    case 'between': {
      const from = carriedValue(c.value.from, to);
      const upTo = carriedValue(c.value.to, to);
      if (from === null || upTo === null) return false;
      c.value = { from, to: upTo };
      return true;
    }
    default:
      // Text tests and the empty tests mean the same of any type.
      return true;
  }
}

/**
 * The find (in its kept form) with its criteria on `field` held as the new type; it must still
 * work on `after` as a kept find, else nothing.
 */
export function retypeFind(find: FindInput, field: string, variables: readonly Variable[], to: FieldType, after: TableDef): Find | null {
  const out = plainCopy(findOf(find));
  for (const request of out.requests) {
    for (const c of request.criteria) {
      // A criterion through a relationship names a field of the other table; a kept find has none.
      if (c.field !== field || c.via) continue;
      if (!carryCriterion(c, variables, to)) return null;
    }
  }
  return passes(() => checkFindWithoutVariables(undoOlderFind(out), after)) ? out : null;
}
