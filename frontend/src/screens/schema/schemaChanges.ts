// The schema designer's changes to tables, fields and joins as its editors send them to the engine;
// each answers the table's definition after the change (the editors show it and remember it).
import { engineClient } from '../../engine/client';
import type { Counter, FieldDefault, FieldType, Highlight, Relationship, RuleInput, TableDef, Value, Variable } from '../../wire/protocol';
import type { NumberingCheck } from '../../wire/generated/commands';
import type { FieldUsage, FormulaMeaning } from '../../engine/schemaAnswers';
import { clearHighlights } from './highlightLook';
import { addFieldWithLook, createTableWithLooks, type Stepped } from './designerRuns';
import type { AddFieldForm, NewTableRow } from './designerSteps';

const client = () => engineClient();

export const schemaChanges = {
  createTable: (name: string, rows: readonly NewTableRow[]): Promise<Stepped> => createTableWithLooks(client(), name, rows),
  renameTable: (table: string, name: string): Promise<TableDef> => client().renameTable(table, name),
  dropTable: (table: string): Promise<void> => client().dropTable(table),
  addField: (table: string, form: AddFieldForm): Promise<Stepped> => addFieldWithLook(client(), table, form),
  renameField: (table: string, field: string, name: string): Promise<TableDef> => client().renameField(table, field, name),
  reorderFields: (table: string, fields: string[]): Promise<TableDef> => client().reorderFields(table, fields),
  fieldUsage: (table: string, field: string): Promise<FieldUsage> => client().fieldUsage(table, field),
  dropField: (table: string, field: string): Promise<TableDef> => client().dropField(table, field),
  setRequired: (table: string, field: string, on: boolean): Promise<TableDef> => client().setFieldRequired(table, field, on),
  setUnique: (table: string, field: string, on: boolean): Promise<TableDef> =>
    on ? client().setFieldUnique(table, field) : client().clearFieldUnique(table, field),
  addUniqueTogether: (table: string, fields: string[]): Promise<TableDef> => client().addUniqueTogether(table, fields),
  dropUniqueTogether: (table: string, fields: string[]): Promise<TableDef> => client().dropUniqueTogether(table, fields),
  setRules: (table: string, field: string, rules: RuleInput[]): Promise<TableDef> => client().setFieldRules(table, field, rules),
  // Saved highlights are compiled afresh: a test that did not compile may do so now.
  setFormatting: async (table: string, field: string, formatting: Highlight[]): Promise<TableDef> => {
    const def = await client().setFieldFormatting(table, field, formatting);
    clearHighlights();
    return def;
  },
  setDefault: (table: string, field: string, value: FieldDefault | null, counts: Counter | null = null): Promise<TableDef> =>
    client().setFieldDefault(table, field, value, counts),
  checkFormula: (table: string, formula: string): Promise<FormulaMeaning> => client().checkFormula(table, formula),
  checkNumbering: (table: string, field: string, counts: Counter): Promise<NumberingCheck> => client().checkNumbering(table, field, counts),
  saveVariable: (table: string, name: string, fieldType: FieldType, starts: Value | null): Promise<Variable> =>
    client().saveVariable(table, null, name, fieldType, starts),
  saveJoin: async (relationship: Relationship): Promise<void> => {
    await client().saveRelationship(relationship);
  },
  dropJoin: (name: string, takeDependants: boolean): Promise<void> => client().deleteRelationship(name, takeDependants),
};
