// The checks a find passes before it is kept, as a saved find or as the records of a report: no
// box of a related table, every field on the table, every value of the field's own kind, and a
// criterion comparing with a variable naming a variable there, compared in a way that fits.
import type { Criterion, FieldType, FindInput, TableDef, Test, Variable } from '../generated/commands';
import { findSent, invalid, noSuchField, refuse, said } from './refusals';
import { checkStrictValue } from './strictValue';

type Kind = FieldType['kind'];

const criteriaOf = (find: FindInput | null | undefined): Criterion[] => (find?.requests ?? []).flatMap((r) => (r.criteria ?? []) as Criterion[]);

const realTest = (c: Criterion): Test => (c.variable_test ?? c) as Test;

const textKind = (k: Kind) => k === 'text' || k === 'memo';
const numericKind = (k: Kind) => k === 'integer' || k === 'number' || k === 'decimal';

function typesFit(field: Kind, variable: Kind): boolean {
  if (textKind(field)) return textKind(variable);
  if (numericKind(field)) return numericKind(variable);
  if (field === 'timestamp') return variable === 'date' || variable === 'timestamp';
  return field === variable;
}

function variableTestAllowed(c: Criterion, field: FieldType, variable: FieldType): boolean {
  if (c.via) return false;
  const t = realTest(c).test;
  if (t === 'between' || t === 'empty' || t === 'not_empty') return false;
  if (!typesFit(field.kind, variable.kind)) return false;
  if (t === 'contains' || t === 'starts_with' || t === 'ends_with' || t === 'matches') return textKind(field.kind) && variable.kind === 'text';
  return true;
}

/** The field a criterion names: the record number is always there. */
function fieldOf(table: TableDef, ident: string): { name: string; type: FieldType } {
  if (ident === '_id') return { name: 'Record number', type: { kind: 'integer' } };
  const f = table.fields.find((x) => x.ident === ident) ?? refuse(noSuchField(ident, table.display_name));
  return { name: f.display_name, type: f.field_type };
}

function checkValues(c: Criterion, table: TableDef): void {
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
    checkValues(c, table);
  }
}

/** A find to save: its variable criteria checked against the table's variables, then the rest as any kept find. */
export function checkFindToSave(find: FindInput | null | undefined, table: TableDef, variables: readonly Variable[]): void {
  for (const c of criteriaOf(find)) {
    if (!c.variable) continue;
    const v = variables.find((x) => x.ident === c.variable);
    if (!v) {
      const bare = c.variable.startsWith('_var_') ? c.variable.slice(5) : c.variable;
      refuse(invalid(`'${table.display_name}' has no variable '${bare}' any more. Somebody may have deleted it.`, said('variable.noSuch', { name: bare, table: table.display_name })));
    }
    const field = table.fields.find((x) => x.ident === c.field) ?? refuse(noSuchField(c.field, table.display_name));
    if (!variableTestAllowed(c, field.field_type, v.field_type)) {
      refuse(
        invalid(
          `A find can't compare '${field.display_name}' with the variable '${v.name}' that way. Compare it as one value of the same kind: is, is not, more than, less than, or, for text, contains or starts with.`,
          said('variable.findTest', { field: field.display_name, name: v.name }),
        ),
      );
    }
  }
  const plain = { requests: (find?.requests ?? []).map((r) => ({ ...r, criteria: ((r.criteria ?? []) as Criterion[]).filter((c) => !c.variable) })) };
  checkFindOnTable(plain, table);
}
