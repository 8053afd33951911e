// A variable as a field, for the places that show or work out a variable as they would a table's field.
import type { FieldDef, Variable } from '../wire/protocol';

/** A variable as the field its box on a form edits: plain, with none of a table field's rules or looks. */
export function fieldOfVariable(variable: Pick<Variable, 'ident' | 'name' | 'field_type'>, display_order = 0): FieldDef {
  return {
    ident: variable.ident,
    display_name: variable.name,
    field_type: variable.field_type,
    required: false,
    unique: false,
    display_order,
    calculated: false,
    formula: null,
    summarises: false,
    default_value: null,
    rules: [],
    formatting: [],
    read_only: false,
  };
}
