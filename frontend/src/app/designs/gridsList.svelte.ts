// The saved grids of every table the page has looked at, and the rules that match a grid to its name and fields.
import { engineClient } from '../../engine/client';
import { HostError } from '../../engine/errors';
import type { FieldDef } from '../../wire/protocol';
import type { Grid, SavedGrid } from '../../wire/generated/commands';
import { language } from '../../i18n';
import { RoundReads } from './roundReads';
import { onLanding } from '../landing.svelte';

/** The engine's rule: the same name once both are trimmed and lower-cased. */
export function sameGridName(a: string, b: string): boolean {
  return a.trim().toLowerCase() === b.trim().toLowerCase();
}

/** The fields of the grid's columns in order; columns whose field is not given are passed over. */
export function fieldsInGridOrder<F extends Pick<FieldDef, 'ident'>>(grid: Grid, fields: readonly F[]): F[] {
  return grid.columns.flatMap((c) => fields.filter((f) => f.ident === c.field).slice(0, 1));
}

/** The refusal of a sharing host too old for grids of a person's own. */
export function isOlderHost(failure: unknown): boolean {
  return failure instanceof HostError && failure.cause.error === 'invalid' && failure.cause.data.said?.key === 'net.olderHost';
}

export function sortGrids(list: readonly SavedGrid[], code: string): SavedGrid[] {
  const collator = new Intl.Collator(code, { numeric: true, sensitivity: 'base' });
  const plain = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
  return [...list].sort((a, b) => collator.compare(a.grid.name, b.grid.name) || plain(a.grid.name, b.grid.name));
}

class GridsListStore {
  #byTable = $state.raw<Record<string, SavedGrid[]>>({});
  olderHost = $state(false);
  // The read of each table in a round of the database's designs: the browse screen and the side panel share it.
  #rounds = new RoundReads((table) => this.load(table));

  get byTable(): Record<string, SavedGrid[]> {
    const code = language.current;
    return Object.fromEntries(Object.entries(this.#byTable).map(([table, list]) => [table, sortGrids(list, code)]));
  }

  has(table: string): boolean {
    return Object.hasOwn(this.#byTable, table);
  }

  forTable(table: string): SavedGrid[] {
    return sortGrids(this.#byTable[table] ?? [], language.current);
  }

  named(table: string, name: string | null | undefined): Grid | null {
    if (!table || !name || name.trim() === '') return null;
    return (this.#byTable[table] ?? []).find((s) => sameGridName(s.grid.name, name))?.grid ?? null;
  }

  /** Reads a table's grids; the failure is answered (and the list left empty), else null. */
  async load(table: string): Promise<unknown> {
    try {
      const list = await engineClient().grids(table);
      this.#byTable = { ...this.#byTable, [table]: list };
      this.olderHost = false;
      return null;
    } catch (failure) {
      this.#byTable = { ...this.#byTable, [table]: [] };
      this.olderHost = isOlderHost(failure);
      return failure;
    }
  }

  /** Reads a table's grids once in a round; a later call of the same round shares that read. */
  loadInRound(table: string, round: string): Promise<unknown> {
    return this.#rounds.inRound(table, round);
  }

  /** Reads every table held again, after the news reported a change of designs. */
  async reloadAll(round: string): Promise<void> {
    await Promise.all(Object.keys(this.#byTable).map((table) => this.loadInRound(table, round)));
  }

  forget(): void {
    this.#rounds.clear();
    this.#byTable = {};
    this.olderHost = false;
  }
}

export const gridsList = new GridsListStore();

// A window that changes database forgets the grids of the last one's tables: the news of a change of designs reads
// again only the tables held, and those of the last database are not there to be asked for.
onLanding.push(() => gridsList.forget());
