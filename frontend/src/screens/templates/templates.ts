// Templates and the database: building one into the tables shown, and exporting an app as one. The gallery and
// the apps screen reach the engine through here.
import { engineClient } from '../../engine/client';
import type { TableDef } from '../../wire/protocol';
import { schema } from '../../app/schema.svelte';
import { apps } from '../../app/apps.svelte';
import { relationships } from '../../app/relationships.svelte';
import { buildTemplate, type KeptStyle } from './build';
import { exportAppTemplate } from './appExport';
import type { AppTemplate } from './template';

/**
 * Builds a template, adding to `kept` the styles the database kept over the template's, then reads the schema,
 * the relationships and the apps again. Gives the tables made or changed.
 */
export async function buildIntoDatabase(template: AppTemplate, kept: KeptStyle[]): Promise<TableDef[]> {
  const tables = await buildTemplate(engineClient(), template, kept);
  // A shared table gained fields, so every made table is read again rather than taken from memory.
  await Promise.all([schema.load(), relationships.refresh(), apps.load(), ...tables.map((made) => schema.describe(made.ident, true))]);
  return tables;
}

/** The template of an app of this database, as the apps screen exports it. */
export function appAsTemplate(name: string): Promise<AppTemplate> {
  return exportAppTemplate(engineClient(), name);
}
