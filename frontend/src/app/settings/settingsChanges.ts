// What the settings screen changes through the engine: the open database's name and the person's own password.
import { engineClient } from '../../engine/client';
import { app } from '../appStore.svelte';

/** Renames the open database, and the frame's report of it once the engine took the name. */
export async function renameDatabase(name: string): Promise<void> {
  await engineClient().renameDatabase(name);
  app.renamed(name);
}

export function changeOwnPassword(current: string, next: string): Promise<void> {
  return engineClient().setOwnPassword(current, next);
}
