// The schema store: the open database's tables and the definitions the page has read, so that
// every screen shows names without asking the engine again.
import { engineClient } from '../engine/client';
import { HostError } from '../engine/errors';
import type { TableDef, TableSummary } from '../wire/protocol';
import { language } from '../i18n';
import { apps } from './apps.svelte';
import { pageHost } from '../engine/host';
import { relationships } from './relationships.svelte';

/** Sorts by display name in the page language (numeric, base sensitivity), then ident, then plainly. */
export function sortByName<T extends { ident: string; display_name: string }>(items: readonly T[], code: string): T[] {
  const collator = new Intl.Collator(code, { numeric: true, sensitivity: 'base' });
  return [...items].sort(
    (a, b) =>
      collator.compare(a.display_name, b.display_name) ||
      collator.compare(a.ident, b.ident) ||
      (a.display_name < b.display_name ? -1 : a.display_name > b.display_name ? 1 : 0),
  );
}

class SchemaStore {
  #tables = $state<TableSummary[]>([]);
  definitions = $state<Record<string, TableDef>>({});
  loaded = $state(false);
  loading = $state(false);
  error = $state<unknown>(null);
  /** Counts the reads of the table list: what depends on the schema as a whole reads again when it moves. */
  generation = $state(0);
  // Definitions being read, so that screens asking at once share one request.
  #describing = new Map<string, Promise<TableDef>>();

  /** The table list, sorted again whenever the page language changes. */
  get tables(): TableSummary[] {
    return sortByName(this.#tables, language.current);
  }
  set tables(list: TableSummary[]) {
    this.#tables = list;
  }

  get count(): number {
    return this.#tables.length;
  }

  /** Each distinct non-empty folder once, sorted. */
  get folders(): string[] {
    const names = new Set(this.#tables.map((t) => t.folder?.trim() ?? '').filter((f) => f !== ''));
    const collator = new Intl.Collator(language.current, { numeric: true, sensitivity: 'base' });
    return [...names].sort((a, b) => collator.compare(a, b) || (a < b ? -1 : a > b ? 1 : 0));
  }

  /** True when the last read failed because no database is open. */
  get nothingOpen(): boolean {
    const e = this.error;
    return e instanceof HostError && e.cause.error === 'invalid' && e.cause.data.said?.key === 'file.nothingOpen';
  }

  displayName(ident: string): string {
    return this.nameOf(ident);
  }

  /** The cached display name, else the listed one, else the ident. */
  nameOf(ident: string): string {
    return this.definitions[ident]?.display_name ?? this.#tables.find((t) => t.ident === ident)?.display_name ?? ident;
  }

  has(ident: string): boolean {
    return this.#tables.some((t) => t.ident === ident);
  }

  async load(): Promise<void> {
    this.loading = true;
    try {
      this.#tables = await engineClient().tables();
      this.error = null;
    } catch (failure) {
      this.#tables = [];
      this.error = failure;
    } finally {
      this.loaded = true;
      this.loading = false;
      this.generation++;
    }
  }

  /**
   * The cached definition unless `again`; otherwise read afresh from the engine and cached, and the
   * choice lists of its fields that are kept in tables read too (the choices store skips the others).
   */
  async describe(table: string, again = false): Promise<TableDef> {
    const cached = this.definitions[table];
    if (cached && !again) return cached;
    const asked = this.#describing.get(table);
    if (asked && !again) return asked;
    const reading = (async () => {
      const definition = await engineClient().table(table);
      this.remember(definition);
      for (const field of definition.fields) pageHost().areas.choices.read(definition.ident, field);
      return definition;
    })().finally(() => {
      if (this.#describing.get(table) === reading) this.#describing.delete(table);
    });
    this.#describing.set(table, reading);
    return reading;
  }

  /** Caches a definition any command answered and brings its line in the table list up to date. */
  remember(definition: TableDef): void {
    this.definitions = { ...this.definitions, [definition.ident]: definition };
    const listed = this.#tables.find((t) => t.ident === definition.ident);
    const line: TableSummary = {
      ident: definition.ident,
      display_name: definition.display_name,
      field_count: definition.fields.length,
      folder: listed?.folder ?? null,
    };
    this.#tables = listed ? this.#tables.map((t) => (t.ident === definition.ident ? line : t)) : [...this.#tables, line];
  }

  forget(table: string): void {
    this.#tables = this.#tables.filter((t) => t.ident !== table);
    const { [table]: _gone, ...rest } = this.definitions;
    void _gone;
    this.definitions = rest;
  }

  /** Files the table in a folder (none for an empty text); the list keeps the trimmed name. */
  async setFolder(table: string, folder: string | null): Promise<TableDef> {
    const trimmed = folder?.trim() ?? '';
    const definition = await engineClient().setTableFolder(table, trimmed === '' ? null : trimmed);
    this.remember(definition);
    this.#tables = this.#tables.map((t) => (t.ident === table ? { ...t, folder: trimmed === '' ? null : trimmed } : t));
    return definition;
  }

  /**
   * Reads everything again, the apps and relationships included: a schema change may have dropped or
   * renamed their tables, or made and removed joins.
   */
  async reintrospect(): Promise<void> {
    this.definitions = {};
    this.#describing.clear();
    await Promise.all([this.load(), apps.load(), relationships.refresh()]);
  }

  reset(): void {
    this.#describing.clear();
    this.#tables = [];
    this.definitions = {};
    this.loaded = false;
    this.error = null;
  }
}

export const schema = new SchemaStore();
