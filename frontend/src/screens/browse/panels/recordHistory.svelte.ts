// The change history of one record as its panel shows it: read from the engine (a read that a later one
// overtook is dropped), and saved as a CSV file where the person chooses.
import { engineClient } from '../../../engine/client';
import type { FieldDef, History, Whole } from '../../../wire/protocol';
import { pageHost } from '../../../engine/host';
import type { Translate } from '../../../i18n';
import { historyCsv, historyFileName } from './historyLines';

export class RecordHistory {
  history = $state.raw<History | null>(null);
  loading = $state(false);
  failure = $state.raw<unknown>(null);
  /** The note that the history was saved, or empty. */
  saved = $state('');
  #reading = 0;

  async read(table: string, id: Whole): Promise<void> {
    const ticket = ++this.#reading;
    this.loading = true;
    this.failure = null;
    this.saved = '';
    try {
      const got = await engineClient().recordHistory(table, id);
      if (ticket === this.#reading) this.history = got;
    } catch (error) {
      if (ticket === this.#reading) {
        this.history = null;
        this.failure = error;
      }
    } finally {
      if (ticket === this.#reading) this.loading = false;
    }
  }

  async saveCsv(table: string, id: Whole, fields: FieldDef[], t: Translate): Promise<void> {
    const history = this.history;
    if (!history) return;
    this.saved = '';
    this.failure = null;
    try {
      const files = pageHost().exportFiles;
      const path = await files.choose(historyFileName(table, id));
      if (!path) return;
      await files.write(path, historyCsv(history.entries, fields, t));
      this.saved = t('history.saved');
    } catch (error) {
      this.failure = error;
    }
  }
}
