// Column widths of the grid, kept per computer and per database and table in the page's local storage.
import { readStored, removeStored, writeStored } from '../../../local/storage';

export const narrowest = 64;
export const widest = 640;

export function clampWidth(width: number): number {
  return Math.min(widest, Math.max(narrowest, Math.round(width)));
}

/** The storage key of a table's widths, or null without a database or table. */
export function widthsKey(database: string | null, table: string | null, grid: string | null = null): string | null {
  if (!database || !table) return null;
  const base = `velk.columnWidths.${encodeURIComponent(database)}.${encodeURIComponent(table)}`;
  const name = grid?.trim().toLowerCase();
  return name ? `${base}.grid.${encodeURIComponent(name)}` : base;
}

/** Stored widths: finite numbers only, clamped; anything unreadable reads as none. */
export function readWidths(text: string | null): Record<string, number> {
  if (!text) return {};
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return {};
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return {};
  const out: Record<string, number> = {};
  for (const [ident, width] of Object.entries(parsed)) {
    if (typeof width === 'number' && Number.isFinite(width)) out[ident] = clampWidth(width);
  }
  return out;
}

/** The widths a grid of the person's own design keeps for everybody, by field ident. */
export function keptWidths(grid: { columns: readonly { field: string; width?: number | null }[] } | null): Record<string, number> {
  const kept: Record<string, number> = {};
  for (const c of grid?.columns ?? []) if (typeof c.width === 'number' && Number.isFinite(c.width)) kept[c.field] = clampWidth(c.width);
  return kept;
}

/** True when a shown column's width on this computer is not the one its grid keeps for everybody. */
export function widthsDiffer(shown: readonly string[], stored: Record<string, number>, kept: Record<string, number>): boolean {
  return shown.some((ident) => stored[ident] !== undefined && stored[ident] !== kept[ident]);
}

class ColumnWidths {
  widths = $state<Record<string, number>>({});
  private key: string | null = null;

  show(database: string | null, table: string | null, grid: string | null = null): void {
    const key = widthsKey(database, table, grid);
    if (key === this.key) return;
    this.key = key;
    this.widths = key ? readWidths(readStored(key)) : {};
  }

  set(ident: string, width: number, keep = true): void {
    this.widths[ident] = clampWidth(width);
    if (keep) this.keep();
  }

  reset(): void {
    this.widths = {};
    this.keep();
  }

  keep(): void {
    if (!this.key) return;
    if (Object.keys(this.widths).length === 0) removeStored(this.key);
    else writeStored(this.key, JSON.stringify(this.widths));
  }
}

export const columnWidths = new ColumnWidths();
