// Writing the found records of a table to a CSV file: the engine writes the file itself, unless the desk works
// on a sharing host, whose engine cannot reach this computer's files and so hands the text back to be written here.
import { engineClient } from '../../../engine/client';
import type { FindInput, SortKeyInput } from '../../../wire/protocol';
import { pageHost } from '../../../engine/host';
import { connection } from '../../../app/connection.svelte';

/** Exports the records `find` selects, in `sort` order, to `path`; all fields when `columns` is null. The count written. */
export async function exportFoundRecords(
  table: string,
  find: FindInput | null,
  sort: SortKeyInput[],
  path: string,
  columns: string[] | null = null,
): Promise<number> {
  if (connection.remote) {
    const answer = await engineClient().exportCsvText(table, find, sort, columns);
    await pageHost().exportFiles.write(path, answer.text);
    return Number(answer.records);
  }
  return Number(await engineClient().exportCsv(table, find, sort, path, columns));
}
