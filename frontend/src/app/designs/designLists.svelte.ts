// The designs the side panel lists: the finds, forms, grids and macros of the table in context,
// and the database's reports and saved queries.
import { engineClient, type EngineClient } from '../../engine/client';
import type { SavedFind, SavedForm, SavedGrid, SavedMacro, SavedQuery, SavedReport, TableDef } from '../../wire/protocol';
import { quietList } from '../quietList';
import { app } from '../appStore.svelte';
import { schema } from '../schema.svelte';
import { macrosList } from './macrosList.svelte';
import { gridsList } from './gridsList.svelte';

export interface ReportGroup {
  folder: string | null;
  reports: SavedReport[];
}

/** Reports without a folder first, in the engine's order; then one group per folder, folders by name. */
export function groupReports(reports: readonly SavedReport[], collator: Intl.Collator): ReportGroup[] {
  const folderOf = (r: SavedReport) => {
    const f = r.folder?.trim() ?? '';
    return f === '' ? null : f;
  };
  const loose = reports.filter((r) => folderOf(r) === null);
  const names = [...new Set(reports.map(folderOf).filter((f): f is string => f !== null))].sort((a, b) => collator.compare(a, b));
  const groups: ReportGroup[] = loose.length > 0 ? [{ folder: null, reports: loose }] : [];
  for (const folder of names) groups.push({ folder, reports: reports.filter((r) => folderOf(r) === folder) });
  return groups;
}

/** A person may make grids of a table unless its rights allow neither creating, changing nor deleting records. */
export function mayDesignGrids(def: { rights?: TableDef['rights'] | null } | null): boolean {
  if (!def) return false;
  const rights = def.rights;
  return !rights || rights.create || rights.update || rights.delete;
}

interface TableLists {
  finds: SavedFind[];
  forms: SavedForm[];
  grids: SavedGrid[];
  macros: SavedMacro[];
  def: TableDef | null;
}

/** The round of the database's designs: the open database and its schema reload. */
export function designRound(): string {
  return `${app.opened}.${schema.generation}`;
}

async function readTableLists(client: EngineClient, table: string | null, describe: (table: string) => Promise<TableDef>, round: string): Promise<TableLists> {
  if (!table) return { finds: [], forms: [], grids: [], macros: [], def: null };
  // The macros and grids come through their lists, which the runner and the browse screen read too.
  const [finds, forms, grids, macros, def] = await Promise.all([
    quietList(() => client.finds(table)),
    quietList(() => client.forms(table)),
    gridsList.loadInRound(table, round).then(() => gridsList.forTable(table)),
    macrosList.loadInRound(table, round).then(() => macrosList.forTable(table) as unknown as SavedMacro[]),
    describe(table).catch(() => null),
  ]);
  return { finds, forms, grids, macros, def };
}

class DesignListsStore {
  table = $state<string | null>(null);
  finds = $state.raw<SavedFind[]>([]);
  forms = $state.raw<SavedForm[]>([]);
  grids = $state.raw<SavedGrid[]>([]);
  macros = $state.raw<SavedMacro[]>([]);
  reports = $state.raw<SavedReport[]>([]);
  queries = $state.raw<SavedQuery[]>([]);
  mayDesignGrids = $state(false);
  #turn = 0;
  // The reads asked for, by what they list: the same round (and table) shares one read.
  #sharedRead: { round: string; answer: Promise<[SavedReport[], SavedQuery[]]> } | null = null;
  #tableRead: { key: string; answer: Promise<TableLists> } | null = null;

  /**
   * Shows the lists of the table (none: only the reports and queries). `round` names the state of the
   * database they come from: the database's reports and queries are read once per round, the table's
   * designs once per round and table. An answer that arrives after a later load began is dropped, so
   * a slow table never overwrites the one in context.
   */
  async load(table: string | null, describe: (table: string) => Promise<TableDef>, round: string): Promise<void> {
    const turn = ++this.#turn;
    this.table = table;
    let client: EngineClient;
    try {
      client = engineClient();
    } catch {
      this.clear();
      return;
    }
    if (this.#sharedRead?.round !== round) {
      this.#sharedRead = { round, answer: Promise.all([quietList(client.reports), quietList(client.queries)]) };
    }
    const key = `${round}|${table ?? ''}`;
    if (this.#tableRead?.key !== key) this.#tableRead = { key, answer: readTableLists(client, table, describe, round) };
    const [[reports, queries], { finds, forms, grids, macros, def }] = await Promise.all([this.#sharedRead.answer, this.#tableRead.answer]);
    if (turn !== this.#turn) return;
    this.finds = finds;
    this.forms = forms;
    this.grids = grids;
    this.macros = macros;
    this.reports = reports;
    this.queries = queries;
    this.mayDesignGrids = mayDesignGrids(def);
  }

  clear(): void {
    this.#turn++;
    this.#sharedRead = null;
    this.#tableRead = null;
    this.table = null;
    this.finds = [];
    this.forms = [];
    this.grids = [];
    this.macros = [];
    this.reports = [];
    this.queries = [];
    this.mayDesignGrids = false;
  }
}

export const designLists = new DesignListsStore();
