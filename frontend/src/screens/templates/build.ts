// Building a template into the open database through engine requests: checked first, then made step by
// step, and when a step fails, what was made is removed again, newest first, naming whatever could not be
// removed.
import type { EngineClient } from '../../engine/client';
import { messageOf } from '../../engine/said';
import type { TableDef } from '../../wire/generated/commands';
import type { AppTemplate } from './template';
import { sameTemplateName } from './nameMap';
import { refuse } from './templateRefusal';
import { criterionFromWhere, formItemsFromRows } from './templateItems';
import { giveNames, uniqueDesignName } from './givenNames';
import { setUpTemplateMessages } from './templateMessages';
import { Building } from './building';
import { checkTemplateFits, quoted } from './buildChecks';
import { addFieldRules, addUniqueGroups, addWorkedOutFields, makeTables, setFieldSettings } from './buildTables';
import { addVariables, saveAppAndJoins, saveStyles, type KeptStyle } from './buildApp';
import { saveFinds, saveGrids, saveQueries, saveReports } from './buildDesigns';
import { saveMacrosAndForms } from './buildForms';

export { sameTemplateName, criterionFromWhere, formItemsFromRows, uniqueDesignName, type KeptStyle };

/**
 * Builds the template; answers the made tables in the template's order. Refusals of the checks change
 * nothing; a failure midway removes what was made and passes the failure on.
 */
export async function buildTemplate(client: EngineClient, template: AppTemplate, keptStyles: KeptStyle[] = []): Promise<TableDef[]> {
  const { shared, kept } = await checkTemplateFits(client, template);
  const building = new Building(client, template, shared);
  try {
    return await build(building, kept, keptStyles);
  } catch (failure) {
    const left: string[] = [];
    for (const step of [...building.undo].reverse()) {
      try {
        await step.run();
      } catch {
        left.push(step.what);
      }
    }
    if (left.length === 0) throw failure;
    throw refuse('leftBehind', { failure: messageOf(failure), names: quoted(left), count: left.length });
  }
}

/** The steps in their order: each reads what those before it made. */
async function build(b: Building, kept: Set<string>, keptStyles: KeptStyle[]): Promise<TableDef[]> {
  // The tables and their plain fields first, as everything after names them.
  await makeTables(b);
  await saveAppAndJoins(b, kept);
  await addFieldRules(b);
  await addWorkedOutFields(b);
  await addUniqueGroups(b);
  await saveStyles(b, keptStyles);
  await setFieldSettings(b);
  await addVariables(b);
  // Every design's name, given before any is saved so that steps can name designs saved later.
  const given = await giveNames(b.client, b.template, b.names);
  await saveFinds(b, given);
  await saveGrids(b, given);
  await saveReports(b, given);
  await saveQueries(b, given);
  await saveMacrosAndForms(b, given);
  if ((b.template.messages ?? []).length > 0) await setUpTemplateMessages(b.client, b.template, b.names);
  return b.template.tables.map((t) => b.made.get(t.name)!);
}
