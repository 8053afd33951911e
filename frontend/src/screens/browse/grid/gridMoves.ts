// Where a key moves the selected cell of the grid: the arrows by one cell, Home and End to the ends of the row
// (with Ctrl, to the first and last record), Page Up and Page Down by a sheet's height of rows.
import type { KeyPress } from './gridKeys';

export interface CellPlace {
  /** The row's place among all rows drawn by the sheet, records first, then new records. */
  row: number;
  column: number;
}

export interface SheetSize {
  rows: number;
  columns: number;
  /** How many rows a sheet's height holds. */
  page: number;
}

/** The cell the key moves to (which may be the same cell, at an edge), or null when the key is not a move. */
export function cellMove(press: KeyPress, at: CellPlace, size: SheetSize): CellPlace | null {
  if (press.altKey || press.shiftKey || press.metaKey || press.defaultPrevented) return null;
  if (size.rows <= 0 || size.columns <= 0) return null;
  const lastRow = size.rows - 1;
  const lastColumn = size.columns - 1;
  const clamp = (n: number, most: number) => Math.min(Math.max(0, n), most);
  const row = clamp(at.row, lastRow);
  const column = clamp(at.column, lastColumn);
  const page = Math.max(1, size.page);
  if (press.ctrlKey) {
    if (press.key === 'Home') return { row: 0, column };
    if (press.key === 'End') return { row: lastRow, column };
    return null;
  }
  switch (press.key) {
    case 'ArrowUp':
      return { row: clamp(row - 1, lastRow), column };
    case 'ArrowDown':
      return { row: clamp(row + 1, lastRow), column };
    case 'ArrowLeft':
      return { row, column: clamp(column - 1, lastColumn) };
    case 'ArrowRight':
      return { row, column: clamp(column + 1, lastColumn) };
    case 'Home':
      return { row, column: 0 };
    case 'End':
      return { row, column: lastColumn };
    case 'PageUp':
      return { row: clamp(row - page, lastRow), column };
    case 'PageDown':
      return { row: clamp(row + page, lastRow), column };
    default:
      return null;
  }
}
