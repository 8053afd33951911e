// The store "structure": the report of the last import, which the structure screen shows after an import.
import type { ImportReport } from './importReport';
import { connection } from '../../app/connection.svelte';

class StructureStore {
  lastImport = $state<ImportReport | null>(null);
}

export const structure = new StructureStore();
// What was imported into a host's database is no longer on screen once the window has left it.
connection.whenLeaving(() => (structure.lastImport = null));
