// The grid designer's state: which grid is made, changed, renamed, copied or deleted, and its ticked columns.
import { engineClient } from '../../engine/client';
import type { FieldDef, TableDef } from '../../wire/protocol';
import type { Column } from '../../wire/generated/commands';
import { navigation } from '../../app/window/navigation.svelte';
import { schema } from '../../app/schema.svelte';
import { refreshPanelLists } from '../../app/designs/findsList.svelte';
import { fieldsInGridOrder, gridsList, isOlderHost, sameGridName } from '../../app/designs/gridsList.svelte';

export type GridMode = 'new' | 'change' | 'rename' | 'duplicate' | 'delete';

export interface GridRow {
  field: FieldDef;
  on: boolean;
  width: number | null;
}

/** A field a record cannot be made without, that nothing fills in by itself. */
function required(field: FieldDef): boolean {
  const rules = field.rules as { required?: boolean } | undefined;
  const needed = field.required === true || rules?.required === true;
  return needed && !field.calculated && !field.summarises && !field.default_value && !field.counts;
}

export class GridDesignerStore {
  asking = $state<{ mode: GridMode; table: string; tableName: string; grid: string | null } | null>(null);
  name = $state('');
  rows = $state<GridRow[]>([]);
  busy = $state(false);
  error = $state<unknown>(null);
  olderHost = $state(false);
  #order: string[] = [];
  #opener: Element | null = null;
  #describe: (table: string) => Promise<TableDef>;

  constructor(describe: (table: string) => Promise<TableDef> = (table) => schema.describe(table)) {
    this.#describe = describe;
  }

  get shown(): GridRow[] {
    return this.rows.filter((r) => r.on);
  }
  get leftRequired(): FieldDef[] {
    return this.rows.filter((r) => !r.on && required(r.field)).map((r) => r.field);
  }
  get ready(): boolean {
    if (!this.asking) return false;
    return this.asking.mode === 'delete' || (this.name.trim() !== '' && this.shown.length > 0);
  }

  async open(mode: GridMode, table: string, grid: string | null = null): Promise<void> {
    if (!this.asking) this.#opener = globalThis.document?.activeElement ?? null;
    this.error = null;
    this.busy = false;
    if (!gridsList.has(table)) await gridsList.load(table);
    this.olderHost = gridsList.olderHost;
    const def = await this.#describe(table);
    const saved = grid ? gridsList.named(table, grid) : null;
    this.#order = def.fields.map((f) => f.ident);
    if (saved) {
      const on = fieldsInGridOrder(saved, def.fields);
      const widthOf = (ident: string) => saved.columns.find((c) => c.field === ident)?.width ?? null;
      this.rows = [
        ...on.map((field) => ({ field, on: true, width: widthOf(field.ident) })),
        ...def.fields.filter((f) => !on.includes(f)).map((field) => ({ field, on: false, width: null })),
      ];
    } else {
      this.rows = def.fields.map((field) => ({ field, on: true, width: null }));
    }
    this.name = mode === 'new' ? '' : (saved?.name ?? grid ?? '');
    this.asking = { mode, table, tableName: def.display_name, grid: saved?.name ?? grid };
  }

  close(): void {
    this.asking = null;
    this.error = null;
  }

  takeOpener(): Element | null {
    const opener = this.#opener;
    this.#opener = null;
    return opener;
  }

  #sortOff(rows: GridRow[]): GridRow[] {
    const on = rows.filter((r) => r.on);
    const off = rows.filter((r) => !r.on).sort((a, b) => this.#order.indexOf(a.field.ident) - this.#order.indexOf(b.field.ident));
    return [...on, ...off];
  }

  tick(ident: string, on: boolean): void {
    const row = this.rows.find((r) => r.field.ident === ident);
    if (!row || row.on === on) return;
    const others = this.rows.filter((r) => r !== row);
    const changed = { ...row, on };
    const ticked = others.filter((r) => r.on);
    this.rows = this.#sortOff(on ? [...ticked, changed, ...others.filter((r) => !r.on)] : [...others, changed]);
  }

  tickAll(on: boolean): void {
    const rows = this.rows.map((r) => ({ ...r, on }));
    this.rows = on ? rows : this.#sortOff(rows);
  }

  move(ident: string, step: number): void {
    const at = this.shown.findIndex((r) => r.field.ident === ident);
    if (at < 0) return;
    this.moveTo(at, at + step);
  }

  moveTo(from: number, to: number): void {
    const shown = [...this.shown];
    if (from === to || from < 0 || to < 0 || from >= shown.length || to >= shown.length) return;
    const [row] = shown.splice(from, 1);
    shown.splice(to, 0, row!);
    this.rows = [...shown, ...this.rows.filter((r) => !r.on)];
  }

  #columns(): Column[] {
    return this.shown.map((r) => (r.width === null ? { field: r.field.ident } : { field: r.field.ident, width: r.width }));
  }

  async save(): Promise<boolean> {
    const asking = this.asking;
    if (!asking || !this.ready || this.busy) return false;
    this.busy = true;
    this.error = null;
    try {
      let shownName: string | null = null;
      if (asking.mode === 'delete') {
        await engineClient().deleteGrid(asking.table, asking.grid ?? '');
      } else {
        const renameFrom = asking.mode === 'change' || asking.mode === 'rename' ? asking.grid : null;
        const stored = await engineClient().saveGrid(asking.table, { name: this.name.trim(), columns: this.#columns() }, renameFrom);
        this.name = stored.name;
        shownName = stored.name;
      }
      await gridsList.load(asking.table);
      refreshPanelLists(asking.table);
      if (shownName !== null) navigation.openTable(asking.table, null, shownName);
      else if (navigation.currentTable === asking.table && navigation.currentGrid && sameGridName(navigation.currentGrid, asking.grid ?? '')) {
        navigation.openTable(asking.table);
      }
      this.close();
      return true;
    } catch (failure) {
      if (isOlderHost(failure)) this.olderHost = true;
      else this.error = failure;
      return false;
    } finally {
      this.busy = false;
    }
  }

  /** Keeps the dragged widths in the grid for everybody; null, or the refusal. */
  async keepWidths(table: string, name: string, widths: Record<string, number>): Promise<unknown> {
    const grid = gridsList.named(table, name);
    if (!grid) return null;
    const columns = grid.columns.map((c): Column => {
      const width = widths[c.field] !== undefined ? Math.round(widths[c.field]!) : (c.width ?? null);
      return width === null ? { field: c.field } : { field: c.field, width };
    });
    try {
      await engineClient().saveGrid(table, { name: grid.name, columns }, grid.name);
      await gridsList.load(table);
      return null;
    } catch (failure) {
      return failure;
    }
  }
}

export const gridDesigner = new GridDesignerStore();
