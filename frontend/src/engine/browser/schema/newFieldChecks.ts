// What a new field has to be before it is added, as the host checks it: a worked-out field reads
// the table's stored fields only, starts out as nothing of its own and cannot be required; a
// required stored field needs a value for the records already there.
import type { FieldDef } from '../../../wire/generated/commands';
import type { ScopeInput } from '../../../formula';
import type { EngineCore } from '../ground/engineCore';
import { invalid, refuse, said } from '../value/refusals';
import type { TableState } from '../ground/state';

/** A new field's formula sees the table's stored fields and its relationships. */
export function storedFieldsScope(e: EngineCore, t: TableState): ScopeInput {
  const scope = e.scopeOf(t);
  return { ...scope, table: { ...scope.table, fields: scope.table.fields.filter((f) => !f.calculated) } };
}

function checkNoStartingValue(field: FieldDef): void {
  if (!field.calculated || field.default_value === null) return;
  refuse(
    invalid(
      `'${field.display_name}' is worked out from other fields, so it cannot also start out as something else — it holds whatever the formula says from the moment the record exists.`,
      said('schema.formulaWithDefault', { field: field.display_name }),
    ),
  );
}

/** A field of a new table: once its formula is worked out, no starting value and not required. */
export function checkCalculatedField(field: FieldDef): void {
  if (!field.calculated) return;
  checkNoStartingValue(field);
  if (field.required) {
    refuse(
      invalid(
        `'${field.display_name}' is worked out from other fields, so it cannot also be required.`,
        said('schema.formulaRequired', { field: field.display_name }),
      ),
    );
  }
}

/** A field added to a table with records: checked before its formula is worked out. */
export function checkNewField(t: TableState, field: FieldDef): void {
  checkNoStartingValue(field);
  const n = t.rows.length;
  if (field.calculated || !field.required || n === 0 || field.default_value?.default === 'value') return;
  refuse(
    invalid(
      `'${field.display_name}' can't be required: '${t.def.display_name}' already has ${n} row(s), and there is no value to give them. Give it a starting value, or add it optional, fill it in, then make it required.`,
      said('schema.requiredNeedsValue', { count: String(n), field: field.display_name, table: t.def.display_name }),
    ),
  );
}

/** A field added with a formula, once the formula is worked out. */
export function checkNewCalculated(field: FieldDef, unique: boolean): void {
  if (!field.calculated) return;
  if (field.summarises && (field.required || unique)) {
    refuse(
      invalid(
        `'${field.display_name}' summarises other records, so it cannot be required or unique — it is whatever those records add up to.`,
        said('schema.summaryRequired', { field: field.display_name }),
      ),
    );
  }
  if (field.required) {
    refuse(
      invalid(
        `'${field.display_name}' is worked out from other fields, so it cannot also be required — it holds whatever the formula says, including nothing.`,
        said('schema.formulaRequired', { field: field.display_name }),
      ),
    );
  }
}
