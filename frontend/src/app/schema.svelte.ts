// The schema store: the open database's tables and their definitions, as the frame needs them.
import { engineClient } from '../engine/client';
import { HostError } from '../engine/errors';
import type { TableDef, TableSummary } from '../engine/protocol';

class SchemaStore {
  tables = $state<TableSummary[]>([]);
  definitions = $state<Record<string, TableDef>>({});
  loaded = $state(false);
  loading = $state(false);
  error = $state<unknown>(null);

  get count(): number {
    return this.tables.length;
  }

  /** True when the last read failed because no database is open. */
  get nothingOpen(): boolean {
    const e = this.error;
    return e instanceof HostError && e.cause.error === 'invalid' && e.cause.data.said?.key === 'file.nothingOpen';
  }

  displayName(ident: string): string {
    return this.tables.find((t) => t.ident === ident)?.display_name ?? ident;
  }

  has(ident: string): boolean {
    return this.tables.some((t) => t.ident === ident);
  }

  /** A table's definition, read once and kept until the schema is read again. */
  async describe(ident: string): Promise<TableDef> {
    const kept = this.definitions[ident];
    if (kept) return kept;
    const read = await engineClient().table(ident);
    this.definitions = { ...this.definitions, [ident]: read };
    return read;
  }

  async load(): Promise<void> {
    this.loading = true;
    try {
      this.tables = await engineClient().tables();
      this.error = null;
    } catch (failure) {
      this.tables = [];
      this.error = failure;
    } finally {
      this.loaded = true;
      this.loading = false;
    }
  }

  async reintrospect(): Promise<void> {
    this.definitions = {};
    await this.load();
  }

  reset(): void {
    this.tables = [];
    this.definitions = {};
    this.loaded = false;
    this.error = null;
  }
}

export const schema = new SchemaStore();
