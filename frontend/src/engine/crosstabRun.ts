// The crosstab layout of a report and the crosstab run that `run_report` answers with it.
import type { FieldDef, Value } from './protocol';

export type Summary = 'count' | 'sum' | 'average' | 'least' | 'greatest';
export type Shade = 'yellow' | 'green' | 'blue' | 'grey';

/** A total of a report layout: a field, how it is summed up, its own heading and shade. */
export interface LayoutTotal {
  field: string;
  summary: Summary | string;
  label?: string | null;
  shade?: Shade | null;
}

export interface CrosstabLayout {
  layout: 'crosstab';
  down: string;
  across: string;
  cell: LayoutTotal;
  down_inner?: string[];
  across_inner?: string[];
  subtotals?: boolean;
  more?: LayoutTotal[];
  side_by_side?: boolean;
  last_columns?: number | null;
  row_totals?: 'total' | 'average' | 'both' | 'neither' | null;
  average_label?: string | null;
  shade_total_rows?: Shade | null;
}

/** One full row of the one-level view. */
export interface CrosstabDown {
  key: Value;
  cells: Value[];
  total: Value;
  averages?: Value[];
}

/** One row of the full view; fewer keys than fields down the side make a subtotal row. */
export interface CrosstabLine {
  keys: Value[];
  cells: Value[];
  total: Value;
  averages?: Value[];
}

/** A further total of the cells, worked out over every row and column of one grid. */
export interface CrosstabFigures {
  field: FieldDef;
  summary: Summary | string;
  cells: Value[][];
  totals: Value[];
  column_totals: Value[];
  grand_total: Value;
}

export interface CrosstabLevels {
  down_fields: FieldDef[];
  across_fields: FieldDef[];
  across: Value[][];
  down: CrosstabLine[];
  column_totals: Value[];
  more?: CrosstabFigures[];
}

export interface CrosstabRun {
  across: Value[];
  down: CrosstabDown[];
  column_totals: Value[];
  grand_total: Value;
  levels?: CrosstabLevels | null;
  more?: CrosstabFigures[];
  all_columns?: number;
  averages?: Value[];
  average_columns?: number;
  average_blank_left_out?: boolean;
}
