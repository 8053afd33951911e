// Renaming, deleting and asking the use of a table's saved finds; after each change the lists that
// show them are read again.
import { engineClient } from '../../engine/client';
import type { FindUsage, SavedFind } from '../../wire/generated/commands';
import { findsList, refreshPanelLists } from '../../app/designs/findsList.svelte';

async function reread(table: string): Promise<void> {
  await findsList.load(table);
  refreshPanelLists(table);
}

/** Saves the find under a new name in place of its old one; answers the name it is stored under. */
export async function renameSavedFind(table: string, saved: SavedFind, name: string): Promise<string> {
  const wanted = name.trim();
  await engineClient().saveFind(table, wanted, saved.find, saved.name);
  await reread(table);
  return wanted;
}

export async function deleteSavedFind(table: string, name: string): Promise<void> {
  await engineClient().deleteFind(table, name);
  await reread(table);
}

export const savedFindUsage = (table: string, name: string): Promise<FindUsage> => engineClient().findUsage(table, name);

/** Whether anything would be left pointing at a missing find. */
export const findIsUsed = (usage: FindUsage) => usage.reports.length + usage.forms.length + usage.macros.length > 0;
