// What the steps editor offers to choose from: the saved finds and grids of the macro's table, and the
// database's reports and worksheets.
import { engineClient } from '../../engine/client';
import { quietList } from '../../app/quietList';

export class StepChoices {
  finds = $state<string[]>([]);
  grids = $state<string[]>([]);
  reportDesigns = $state<{ name: string; title?: string | null }[]>([]);
  queries = $state<string[]>([]);
  /** Counts the tables asked for, so that the lists of a table left behind never land. */
  #turn = 0;

  /** Reads the finds and grids of a table, forgetting those of the table before; none for no table. */
  forTable(table: string | null): void {
    const turn = ++this.#turn;
    this.finds = [];
    this.grids = [];
    if (!table) return;
    void quietList(() => engineClient().finds(table)).then((l) => turn === this.#turn && (this.finds = l.map((f) => f.name)));
    void quietList(() => engineClient().grids(table)).then((l) => turn === this.#turn && (this.grids = l.map((g) => g.grid.name)));
  }

  /** Reads the reports and worksheets. */
  loadDesigns(): void {
    void quietList(() => engineClient().reports()).then((l) => (this.reportDesigns = l.map((r) => r.report).sort((a, b) => a.name.localeCompare(b.name))));
    void quietList(() => engineClient().queries()).then((l) => (this.queries = l.map((q) => q.name).sort()));
  }
}
