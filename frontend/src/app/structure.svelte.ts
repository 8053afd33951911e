// The store "structure": the report of the last import, which the structure screen shows after an import.
import type { ImportReport } from '../screens/import/importReport';

class StructureStore {
  lastImport = $state<ImportReport | null>(null);
}

export const structure = new StructureStore();
