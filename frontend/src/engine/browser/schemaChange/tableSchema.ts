// Tables and fields made in the in-browser engine: a new table's checks and definition, a new
// field, and the tidy form of a field type.
import type { FieldDef, FieldType, FieldTypeInput, NewField } from '../../../wire/generated/commands';
import { compileFormula, isFormulaProblem } from '../../../formula/index';
import type { ScopeInput } from '../../../formula/index';
import { checkCalculatedField, checkNewCalculated, checkNewField, storedFieldsScope } from '../schema/newFieldChecks';
import type { EngineCore } from '../ground/engineCore';
import { sameName } from '../designs/designNames';
import { makeFieldIdent, makeTableIdent, systemColumns } from '../schema/idents';
import { conflict, invalid, refuse, said } from '../value/refusals';
import type { TableState } from '../ground/state';
import { checkNoVariableNamed } from '../designs/variableUse';

export function tidyType(input: FieldTypeInput): FieldType {
  switch (input.kind) {
    case 'text':
      return { kind: 'text', max_len: input.max_len ?? null };
    case 'decimal':
      if (!input.currency) return { kind: 'decimal', scale: input.scale, currency: null };
      return {
        kind: 'decimal',
        scale: input.scale,
        currency: {
          symbol: input.currency.symbol,
          after: input.currency.after ?? false,
          places: input.currency.places ?? input.scale,
          brackets: input.currency.brackets ?? false,
        },
      };
    default:
      return { kind: input.kind };
  }
}

export function fieldFrom(given: NewField, ident: string, name: string, order: number): FieldDef {
  return {
    ident,
    display_name: name,
    field_type: tidyType(given.field_type),
    required: given.required ?? false,
    unique: given.unique ?? false,
    display_order: order,
    calculated: given.formula !== undefined && given.formula !== null,
    formula: given.formula ?? null,
    summarises: false,
    default_value: given.default_value ?? null,
    rules: [],
    formatting: [],
    read_only: false,
  };
}

export const fieldTaken = (name: string) => conflict(`a field named '${name}' already exists`, said('schema.fieldTaken', { field: name }));

/** Works out a calculated field's type from its formula; a formula that does not compile is refused. */
export function settleCalculated(e: EngineCore, t: TableState, field: FieldDef, scope: ScopeInput = e.scopeOf(t)): void {
  if (!field.calculated || field.formula === null) return;
  try {
    const compiled = compileFormula(field.formula, scope);
    field.field_type = compiled.field_type;
    field.summarises = compiled.summarises.length > 0;
  } catch (e) {
    if (isFormulaProblem(e)) refuse(invalid(e.message, e.said));
    throw e;
  }
}

export function newTable(e: EngineCore, displayName: string, fields: NewField[]): TableState {
  if (fields.length === 0) refuse(invalid('a table needs at least one field', said('schema.tableNeedsField')));
  const name = displayName.trim();
  if (name === '') refuse(invalid('a table needs a name', said('schema.tableNeedsName')));
  for (const other of e.state.tables.values()) {
    if (sameName(other.def.display_name, name)) refuse(conflict(`a table named '${name}' already exists`, said('schema.tableTaken', { table: name })));
  }
  const names: string[] = [];
  for (const f of fields) {
    const fieldName = f.display_name.trim();
    if (fieldName === '') refuse(invalid('a field needs a name', said('schema.fieldNeedsName')));
    if (names.some((n) => sameName(n, fieldName))) refuse(conflict(`two fields are named '${fieldName}'`, said('schema.fieldTwice', { field: fieldName })));
    names.push(fieldName);
  }
  const ident = makeTableIdent(name, e.state.tables.keys(), e.state.retired);
  const taken = new Set(systemColumns);
  const defs = fields.map((f, i) => {
    const fieldIdent = makeFieldIdent(names[i] ?? '', taken);
    taken.add(fieldIdent);
    return fieldFrom(f, fieldIdent, names[i] ?? '', i);
  });
  const t: TableState = {
    def: { ident, display_name: name, fields: defs, unique_together: [], rights: { create: true, update: true, delete: true } },
    folder: null,
    rows: [],
    nextId: 1,
    sortIndexed: new Set(),
    finds: new Map(),
    forms: new Map(),
    grids: new Map(),
    macros: new Map(),
    variables: [],
  };
  // Checked before the table is kept, so a refused one leaves nothing behind.
  const scope = storedFieldsScope(e, t);
  for (const f of defs) {
    settleCalculated(e, t, f, scope);
    checkCalculatedField(f);
  }
  e.state.tables.set(ident, t);
  for (const role of e.state.roles) {
    if (!role.is_admin)
      e.state.grants.set(`${role.name} ${ident}`, { permissions: { read: true, create: true, update: true, delete: true }, filter: null, field_access: {} });
  }
  return t;
}

export function addField(e: EngineCore, t: TableState, given: NewField): FieldDef {
  const name = given.display_name.trim();
  if (name === '') refuse(invalid('a field needs a name', said('schema.fieldNeedsName')));
  if (t.def.fields.some((f) => sameName(f.display_name, name))) refuse(fieldTaken(name));
  checkNoVariableNamed(t, name);
  const taken = new Set([...systemColumns, ...t.def.fields.map((f) => f.ident)]);
  const order = t.def.fields.reduce((m, f) => Math.max(m, Number(f.display_order) + 1), 0);
  const field = fieldFrom(given, makeFieldIdent(name, taken), name, order);
  checkNewField(t, field);
  settleCalculated(e, t, field, storedFieldsScope(e, t));
  checkNewCalculated(field, given.unique ?? false);
  t.def.fields.push(field);
  return field;
}
