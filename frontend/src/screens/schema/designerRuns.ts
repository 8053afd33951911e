// The designer's changes that take more than one engine command: a new table or field followed by
// the looks chosen for it, which the engine only takes once the field exists.
import type { EngineClient } from '../../engine/client';
import type { TableDef } from '../../wire/protocol';
import { findFormulaField } from '../../formula/kinds';
import { isDefaultLook, normaliseShown, toFieldType, type WorkingType } from './fieldTypes';
import { newFieldOf, newTableFields, type AddFieldForm, type NewTableRow } from './designerSteps';

type LookClient = Pick<EngineClient, 'setFieldShown'>;

/** What a change made in steps left: the latest definition, and the refusal that stopped the later steps. */
export interface Stepped {
  table: TableDef;
  failure: unknown;
}

/**
 * Sends the look of each named field whose look is not the default, in the order given, and stops at
 * the first refusal; what was made before it stays made.
 */
async function sendLooks(client: LookClient, start: TableDef, looks: readonly { name: string; type: WorkingType }[]): Promise<Stepped> {
  let table = start;
  for (const { name, type } of looks) {
    const field = findFormulaField(table, name.trim());
    const shown = normaliseShown(type.shown, toFieldType(type));
    if (!field || isDefaultLook(shown)) continue;
    try {
      table = await client.setFieldShown(table.ident, field.ident, shown, field.field_type);
    } catch (failure) {
      return { table, failure };
    }
  }
  return { table, failure: null };
}

/** Makes the table of the named rows, then each row's look; a refused `create_table` throws. */
export async function createTableWithLooks(
  client: Pick<EngineClient, 'createTable'> & LookClient,
  name: string,
  rows: readonly NewTableRow[],
): Promise<Stepped> {
  const made = await client.createTable(name.trim(), newTableFields(rows));
  return sendLooks(
    client,
    made,
    rows.filter((r) => r.name.trim() !== ''),
  );
}

/** Adds the field of the form, then its look when not the default; a refused `add_field` throws. */
export async function addFieldWithLook(client: Pick<EngineClient, 'addField'> & LookClient, table: string, form: AddFieldForm): Promise<Stepped> {
  const field = newFieldOf(form);
  const after = await client.addField(table, field);
  return sendLooks(client, after, [{ name: field.display_name, type: form.type }]);
}
