// The checks a find passes before it is kept, as a saved find or as the records of a report: no
// box of a related table, every field on the table and every value of the field's own kind.
import type { Criterion, FieldType, Find, FindInput, TableDef, Test } from '../../../wire/generated/commands';
import { findSent, invalid, noSuchField, refuse, said } from '../value/refusals';
import { checkStrictValue } from '../value/strictValue';

export const criteriaOf = (find: FindInput | null | undefined): Criterion[] => (find?.requests ?? []).flatMap((r) => (r.criteria ?? []) as Criterion[]);

/** The field a criterion names: the record number is always there. */
function fieldOf(table: TableDef, ident: string): { name: string; type: FieldType } {
  if (ident === '_id') return { name: 'Record number', type: { kind: 'integer' } };
  const f = table.fields.find((x) => x.ident === ident) ?? refuse(noSuchField(ident, table.display_name));
  return { name: f.display_name, type: f.field_type };
}

/** A criterion's field is on the table and its value, where it compares one, of the field's kind. */
export function checkCriterion(c: Criterion, table: TableDef): void {
  const f = fieldOf(table, c.field);
  const t = c as Test;
  switch (t.test) {
    case 'is':
    case 'is_not':
    case 'less_than':
    case 'at_most':
    case 'more_than':
    case 'at_least':
      checkStrictValue(t.value, f.type, f.name);
      return;
    case 'between':
      checkStrictValue(t.value.from, f.type, f.name);
      checkStrictValue(t.value.to, f.type, f.name);
      return;
    default:
      return;
  }
}

/** A find kept on the table: no box of a related table, and each criterion fits its field. */
export function checkFindOnTable(find: FindInput | null | undefined, table: TableDef): void {
  const criteria = criteriaOf(find);
  if (criteria.some((c) => c.via)) {
    refuse(
      invalid(
        'a find that uses a box from a related table is worked out each time it runs, so it cannot be kept: not as a saved find, nor in a report or a worksheet',
        said('design.findThroughNotKept'),
      ),
    );
  }
  for (const c of criteria) {
    if (c.variable) refuse(findSent());
    checkCriterion(c, table);
  }
}

/** A find to save, once its variable criteria are checked: the rest as any kept find. */
export function checkFindWithoutVariables(find: Find, table: TableDef): void {
  checkFindOnTable({ ...find, requests: find.requests.map((r) => ({ ...r, criteria: r.criteria.filter((c) => !c.variable) })) }, table);
}

/** True when any criterion of the find compares with a variable. */
export function findUsesVariable(find: FindInput | null | undefined): boolean {
  return (find?.requests ?? []).some((r) => (r.criteria ?? []).some((c) => typeof c.variable === 'string' && c.variable !== ''));
}
