// The apps store: the database's groups of tables, and which one the window looks at (none: all tables).
import { engineClient } from '../engine/client';
import type { App } from '../wire/protocol';
import { quietList } from './quietList';
import { readStored, removeStored, writeStored } from '../local/storage';

const storageKey = 'Velk.app.current';

/** The table to open first: the chosen app's first table that exists, else the first table, else none. */
export function landingTable(app: App | null, tables: readonly { ident: string }[]): string | null {
  const known = new Set(tables.map((t) => t.ident));
  const first = app?.tables.find((ident) => known.has(ident));
  return first ?? tables[0]?.ident ?? null;
}

/** The tables a choice shows: the app's tables that exist, in its order; all tables without an app. */
export function tablesShown<T extends { ident: string }>(shown: readonly string[] | null, tables: readonly T[]): T[] {
  if (shown === null) return [...tables];
  const byIdent = new Map(tables.map((t) => [t.ident, t]));
  return shown.flatMap((ident) => {
    const table = byIdent.get(ident);
    return table ? [table] : [];
  });
}

/** Only apps with a name and a list of tables are kept. */
function wellFormed(all: readonly App[]): App[] {
  return all.filter((a) => typeof a?.name === 'string' && Array.isArray(a.tables));
}

class AppsStore {
  all = $state.raw<App[]>([]);
  /** True once the first load has ended, whether it read anything or not. */
  loaded = $state(false);
  /** The chosen app's name, or null for all tables; kept across reloads of the page. */
  current = $state<string | null>(readStored(storageKey));
  /** A change is being sent. */
  busy = $state(false);
  /** The last change's failure, or null. */
  error = $state<unknown>(null);
  #turn = 0;

  /** The app named exactly (letter case included) by the choice, or null. */
  get currentApp(): App | null {
    const name = this.current;
    return name === null ? null : (this.all.find((a) => a.name === name) ?? null);
  }

  /** The table idents the choice shows, in the app's order; null for all tables. */
  get shownTables(): string[] | null {
    return this.currentApp?.tables ?? null;
  }

  shows(table: string): boolean {
    const shown = this.shownTables;
    return shown === null || shown.includes(table);
  }

  appsHolding(table: string): App[] {
    return this.all.filter((a) => a.tables.includes(table));
  }

  select(name: string | null): void {
    this.current = name;
    if (name === null) removeStored(storageKey);
    else writeStored(storageKey, name);
  }

  /** A table being shown outside the choice switches to the first app holding it, or to all tables. */
  ensureVisible(table: string): void {
    if (this.shows(table)) return;
    this.select(this.appsHolding(table)[0]?.name ?? null);
  }

  landing(tables: readonly { ident: string }[]): string | null {
    return landingTable(this.currentApp, tables);
  }

  /**
   * Reads the apps. An engine that cannot list them yet reads as no apps; a choice that names no
   * app any more (deleted or renamed elsewhere) falls back to all tables.
   */
  async load(): Promise<void> {
    const turn = ++this.#turn;
    let all: App[] = [];
    try {
      const client = engineClient();
      all = await quietList(() => client.apps());
    } catch {
      all = [];
    }
    if (turn !== this.#turn) return;
    this.all = wellFormed(all);
    this.loaded = true;
    if (this.current !== null && !this.currentApp) this.select(null);
  }

  /**
   * Adds a table just made to the app being worked in, at its end; nothing when all tables are shown
   * or the app holds it already. A refusal is thrown and the app is left as it was.
   */
  async adopt(table: string): Promise<void> {
    const app = this.currentApp;
    if (!app || app.tables.includes(table)) return;
    const saved = await engineClient().saveApp({ ...app, tables: [...app.tables, table] }, app.name);
    this.#turn++; // a reading begun before the save would bring back the app without the table
    this.all = wellFormed(saved);
  }

  async #change(send: () => Promise<unknown>, after: () => void = () => {}): Promise<boolean> {
    this.busy = true;
    this.error = null;
    try {
      const answer = await send();
      this.#turn++; // a reading begun before the change would bring back the apps as they were
      this.all = wellFormed(answer as App[]);
      after();
      return true;
    } catch (failure) {
      this.error = failure;
      return false;
    } finally {
      this.busy = false;
    }
  }

  /** Saves an app; with its former name it is changed or renamed, and the current app follows a rename. */
  save(app: App, former: string | null = null): Promise<boolean> {
    return this.#change(
      () => engineClient().saveApp(app, former),
      () => {
        if (former !== null && former === this.current) this.select(app.name.trim());
      },
    );
  }

  remove(name: string): Promise<boolean> {
    return this.#change(
      () => engineClient().deleteApp(name),
      () => {
        if (name === this.current) this.select(null);
      },
    );
  }

  reorder(names: string[]): Promise<boolean> {
    return this.#change(() => engineClient().reorderApps(names));
  }

  /** Puts a table at the end of the app of exactly that name; nothing to send when it is there already or there is no such app. */
  async addTable(name: string, table: string): Promise<boolean> {
    const app = this.all.find((a) => a.name === name);
    if (!app || app.tables.includes(table)) return true;
    return this.save({ name: app.name, tables: [...app.tables, table] });
  }

  /** Forgets the apps read (a test, or another database); the stored choice stays for the next load. */
  reset(): void {
    this.#turn++;
    this.all = [];
    this.loaded = false;
    this.current = readStored(storageKey);
  }
}

export const apps = new AppsStore();
