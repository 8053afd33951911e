// The checks of how a field is shown and what it starts out as, as the host makes them before it
// keeps either.
import type { FieldDef, FieldDefault, FieldType, Value } from '../../../wire/generated/commands';
import { invalid, noSuchField, Refusal, refuse, said } from '../value/refusals';
import type { TableState } from '../ground/state';
import { checkStrictValue } from '../value/strictValue';
import { typeWords } from './typeWords';

/** The field whose display is set: one of the table's fields. */
export function shownTarget(t: TableState, ident: string): FieldDef {
  return t.def.fields.find((f) => f.ident === ident) ?? refuse(noSuchField(ident, t.def.display_name));
}

/** The field a starting value or a counter is set on: one of the table's stored fields. */
export function defaultTarget(t: TableState, ident: string): FieldDef {
  const field = t.def.fields.find((f) => f.ident === ident) ?? refuse(noSuchField(ident, t.def.ident));
  if (field.calculated) {
    refuse(
      invalid(
        `'${field.display_name}' is worked out from other fields, so it holds whatever the formula says from the moment the record exists. There is nothing for it to start out as.`,
        said('default.formula', { field: field.display_name }),
      ),
    );
  }
  return field;
}

/** A value the field can hold, or the host's refusal of it in words alone, as it refuses a starting value. */
function checkValueKeyless(value: Value, field: FieldDef): void {
  try {
    checkStrictValue(value, field.field_type, field.display_name);
  } catch (failure) {
    if (failure instanceof Refusal && failure.error.error === 'invalid') refuse(invalid(failure.error.data.message, null));
    throw failure;
  }
}

/** A starting value the field can start out with; one the file's own definition gave it is only kept. */
export function checkStartingValue(field: FieldDef, given: FieldDefault | null): void {
  if (given === null || JSON.stringify(given) === JSON.stringify(field.default_value)) return;
  const type = field.field_type;
  const cannot = (what: string) => refuse(invalid(`'${field.display_name}' holds ${typeWords(type)}, so it cannot start out as ${what}.`, null));
  switch (given.default) {
    case 'today':
      if (type.kind !== 'date') cannot("today's date");
      return;
    case 'now':
      if (type.kind !== 'time' && type.kind !== 'timestamp') cannot('the moment it was made');
      return;
    case 'value':
      checkValueKeyless(given.value, field);
      return;
    case 'expression':
      refuse(
        invalid(`'${field.display_name}' can only keep the starting value it already has.`, said('default.expressionKept', { field: field.display_name })),
      );
  }
}
