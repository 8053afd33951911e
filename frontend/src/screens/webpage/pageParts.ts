// The parts a web page is written from: headings, paragraphs, tables and grids of cells, and blocks of them.
import type { Shade } from '../../engine/crosstabRun';

export interface Cell {
  text: string;
  link: string | null;
  span: number;
  shade?: Shade;
  starts_group?: boolean;
  lines?: { text: string; shade?: Shade }[];
}

/** A heading of a grid: `across` columns wide and `down` rows high. */
export interface GridHead {
  text: string;
  across?: number;
  down?: number;
  numeric?: boolean;
  /** The heading names the field of its row of headings. */
  names_row?: boolean;
  shade?: Shade;
  starts_group?: boolean;
}

export interface GridRow {
  kind: 'record' | 'group' | 'total';
  heads: GridHead[];
  cells: Cell[];
  shade?: Shade;
}

export type Part =
  | { part: 'heading'; text: string }
  | { part: 'paragraph'; text: string }
  | { part: 'table'; head: Cell[]; rows: { kind: 'record' | 'group' | 'total'; cells: Cell[] }[]; numeric: boolean[] }
  | { part: 'grid'; head: GridHead[][]; rows: GridRow[] }
  | { part: 'block'; kind: 'label' | 'letter' | 'certificate'; parts: Part[] }
  | { part: 'field'; name: string; value: Cell };
