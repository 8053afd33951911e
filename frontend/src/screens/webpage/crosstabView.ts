// The crosstab of a report run as the page draws it: its levels, columns and rows, the figures of
// each cell, the heading cells with their spans, and the texts of headings, figures and notes.
import type { FieldDef, Value } from '../../wire/protocol';
import type { Locales } from '../../values/locale';
import type { CrosstabFigures, CrosstabLayout, CrosstabRun, Shade, Summary } from '../../engine/crosstabRun';
import type { Translate } from '../../i18n';
import { averageFigureText, numberText } from './figureTexts';

/** One figure shown in every cell: the layout's cell total first, then its further totals. */
export interface CrosstabTotal {
  ident: string;
  summary: Summary | string;
  field: FieldDef | null;
  label: string | null;
  shade: Shade | null;
}

export interface CrosstabRow {
  /** Fewer keys than levels down the side: a subtotal row. */
  keys: Value[];
  cells: Value[];
  total: Value | null;
  averages: Value[];
}

export type RightColumn = 'total' | 'average';

export interface CrosstabView {
  down: FieldDef[];
  across: FieldDef[];
  /** One key list per value column; fewer keys than levels across: a subtotal column. */
  columns: Value[][];
  rows: CrosstabRow[];
  columnTotals: Value[];
  grandTotal: Value | null;
  totals: CrosstabTotal[];
  /** The figure sets of the second and later totals. */
  more: CrosstabFigures[];
  /** The columns at the right of the value columns. */
  right: RightColumn[];
  sideBySide: boolean;
  rowShade: Shade | null;
  averages: Value[];
  allColumns: number;
  averageColumns: number;
  averageBlankLeftOut: boolean;
  averageLabel: string | null;
}

export type HeadingKind = 'value' | 'subtotal' | 'total' | 'average';

export interface HeadingCell {
  kind: HeadingKind;
  /** The keys down to this cell's level. */
  keys: Value[];
  level: number;
  colspan: number;
  rowspan: number;
  /** Across the top: the column position the cell starts at. */
  column?: number;
}

/** The texts a caller gives for headings and figures, in its own words. */
export interface CrosstabTexts {
  locale: Locales;
  key(value: Value | null, field: FieldDef | null): string;
  subtotal(value: Value | null, field: FieldDef | null): string;
  total(): string;
  average(): string;
  /** A figure written as a total of a list is written. */
  totalFigure(value: Value, total: CrosstabTotal): string;
}

interface RunWithCrosstab {
  report: { layout: { layout: string } };
  column_fields?: FieldDef[];
  crosstab?: CrosstabRun | null;
}

const isCrosstab = (layout: { layout: string }): layout is CrosstabLayout => layout.layout === 'crosstab';

/** The crosstab view of a run, or null when the run has no crosstab or lacks its fields. */
export function crosstabOfRun(run: RunWithCrosstab): CrosstabView | null {
  const layout = run.report.layout;
  const ct = run.crosstab;
  if (!ct || !isCrosstab(layout)) return null;
  const fields = run.column_fields ?? [];
  const levels = ct.levels ?? null;
  const furtherSets = (levels ? levels.more : ct.more) ?? [];
  const totals: CrosstabTotal[] = [
    {
      ident: layout.cell.field,
      summary: layout.cell.summary || 'count',
      field: fields[2] ?? null,
      label: layout.cell.label || null,
      shade: layout.cell.shade ?? null,
    },
    ...furtherSets.map((set, i) => ({
      ident: set.field.ident,
      summary: set.summary,
      field: set.field,
      label: layout.more?.[i]?.label || null,
      shade: layout.more?.[i]?.shade ?? null,
    })),
  ];
  const averages = ct.averages ?? [];
  const kind = layout.row_totals ?? 'total';
  const wanted: RightColumn[] = kind === 'total' ? ['total'] : kind === 'average' ? ['average'] : kind === 'both' ? ['total', 'average'] : [];
  const common = {
    columnTotals: levels ? levels.column_totals : ct.column_totals,
    grandTotal: ct.grand_total ?? null,
    totals,
    more: furtherSets,
    right: wanted.filter((c) => c !== 'average' || averages.length > 0),
    sideBySide: Boolean(layout.side_by_side) && totals.length > 1,
    rowShade: layout.shade_total_rows ?? null,
    averages,
    allColumns: Number(ct.all_columns ?? 0),
    averageColumns: Number(ct.average_columns ?? 0),
    averageBlankLeftOut: ct.average_blank_left_out ?? false,
    averageLabel: layout.average_label || null,
  };
  if (levels) {
    return {
      down: levels.down_fields,
      across: levels.across_fields,
      columns: levels.across,
      rows: levels.down.map((line) => ({ keys: line.keys, cells: line.cells, total: line.total, averages: line.averages ?? [] })),
      ...common,
    };
  }
  const down = fields[0];
  const across = fields[1];
  if (!down || !across) return null;
  return {
    down: [down],
    across: [across],
    columns: ct.across.map((key) => [key]),
    rows: ct.down.map((row) => ({ keys: [row.key], cells: row.cells, total: row.total, averages: row.averages ?? [] })),
    ...common,
  };
}

export function crosstabTotalCount(view: CrosstabView): number {
  return Math.max(1, view.totals.length);
}

/** How many figures stand side by side in a column: every total when shown so, else 1. */
export function crosstabSideBySide(view: CrosstabView): number {
  return view.sideBySide ? crosstabTotalCount(view) : 1;
}

/** The value columns, then the total and average columns at the right. */
export function crosstabColumnCount(view: CrosstabView): number {
  return view.columns.length + view.right.length;
}

/** The grand total row (the position after the last row) and subtotal rows. */
export function isCrosstabTotalRow(view: CrosstabView, row: number): boolean {
  if (row >= view.rows.length) return true;
  return (view.rows[row]?.keys.length ?? 0) < view.down.length;
}

function rightColumn(view: CrosstabView, column: number): RightColumn | null {
  return column >= view.columns.length ? (view.right[column - view.columns.length] ?? null) : null;
}

const orNull = (v: Value | undefined | null): Value | null => v ?? null;

/** The figures of one cell: the first total's, then one per further total (null where there is none). */
export function crosstabCellFigures(view: CrosstabView, row: number, column: number): (Value | null)[] {
  const count = crosstabTotalCount(view);
  const right = rightColumn(view, column);
  const totalRow = row >= view.rows.length;
  const line = totalRow ? null : view.rows[row];
  if (right === 'average') {
    const averages = line ? line.averages : view.averages;
    return Array.from({ length: count }, (_, i) => orNull(averages[i]));
  }
  const inTotal = right === 'total';
  const first = totalRow ? (inTotal ? view.grandTotal : orNull(view.columnTotals[column])) : inTotal ? orNull(line?.total) : orNull(line?.cells[column]);
  const further = view.more.slice(0, count - 1).map((set) => {
    if (totalRow) return inTotal ? orNull(set.grand_total) : orNull(set.column_totals[column]);
    return inTotal ? orNull(set.totals[row]) : orNull(set.cells[row]?.[column]);
  });
  return [first, ...further, ...Array.from({ length: Math.max(0, count - 1 - further.length) }, () => null)];
}

/** The shade of a figure: the total rows' shade in a total row when the layout shades them, else the total's own. */
export function crosstabFigureShade(view: CrosstabView, row: number, figure: number): Shade | null {
  if (view.rowShade && isCrosstabTotalRow(view, row)) return view.rowShade;
  return view.totals[figure]?.shade ?? null;
}

/** A figure's text: averages of numbers as their field shows numbers; the average column by its own rule. */
export function crosstabFigureText(view: CrosstabView, column: number, figure: Value | null, index: number, texts: CrosstabTexts): string {
  if (!figure || figure.type === 'null') return '';
  const total = view.totals[index] ?? view.totals[0]!;
  if (rightColumn(view, column) === 'average') return averageFigureText(figure, { field: total.field, summary: total.summary }, texts.locale);
  if (total.summary === 'average' && figure.type === 'number') {
    return numberText(figure, total.field?.field_type ?? null, texts.locale, total.field?.shown ?? null);
  }
  return texts.totalFigure(figure, total);
}

/** The text of a heading cell, from the side ("down") or the top ("across"). */
export function crosstabHeadText(view: CrosstabView, side: 'down' | 'across', cell: HeadingCell, texts: CrosstabTexts): string {
  const fields = side === 'down' ? view.down : view.across;
  const last = cell.keys.length - 1;
  switch (cell.kind) {
    case 'value':
      return texts.key(orNull(cell.keys[last]), fields[last] ?? null);
    case 'subtotal':
      return texts.subtotal(orNull(cell.keys[last]), fields[last] ?? null);
    case 'total':
      return texts.total();
    case 'average':
      return texts.average();
  }
}

/** Two keys are the same when both are empty, or of one type with the same text. */
export function sameKey(a: Value | null | undefined, b: Value | null | undefined): boolean {
  const emptyA = !a || a.type === 'null';
  const emptyB = !b || b.type === 'null';
  if (emptyA || emptyB) return emptyA && emptyB;
  return a.type === b.type && String((a as { value: unknown }).value) === String((b as { value: unknown }).value);
}

function sameKeysTo(a: Value[], b: Value[], level: number): boolean {
  if (a.length <= level || b.length <= level) return false;
  for (let i = 0; i <= level; i++) if (!sameKey(a[i], b[i])) return false;
  return true;
}

/** Per level across, its heading cells over the given column positions. */
export function crosstabAcrossHeads(view: CrosstabView, columns: readonly number[]): HeadingCell[][] {
  const depth = Math.max(1, view.across.length);
  const heads: HeadingCell[][] = Array.from({ length: depth }, () => []);
  for (const column of columns) {
    const right = rightColumn(view, column);
    if (column >= view.columns.length) {
      if (right) heads[0]!.push({ kind: right, keys: [], level: 0, colspan: 1, rowspan: depth, column });
      continue;
    }
    const keys = view.columns[column] ?? [];
    for (let level = 0; level < depth; level++) {
      const cells = heads[level]!;
      if (level < keys.length) {
        const previous = cells[cells.length - 1];
        if (previous && previous.kind === 'value' && sameKeysTo(previous.keys, keys, level)) previous.colspan += 1;
        else cells.push({ kind: 'value', keys: keys.slice(0, level + 1), level, colspan: 1, rowspan: 1, column });
      } else {
        cells.push({ kind: 'subtotal', keys, level, colspan: 1, rowspan: depth - level, column });
        break;
      }
    }
  }
  return heads;
}

/** Per given row, its heading cells down the side; a key repeated over following rows is given once, spanning them. */
export function crosstabDownHeads(view: CrosstabView, rows: readonly number[]): HeadingCell[][] {
  const depth = Math.max(1, view.down.length);
  const keysAt = (position: number | undefined) => (position === undefined || position >= view.rows.length ? null : view.rows[position]!.keys);
  return rows.map((row, at) => {
    const keys = keysAt(row);
    if (!keys) return [{ kind: 'total', keys: [], level: 0, colspan: depth, rowspan: 1 }];
    const cells: HeadingCell[] = [];
    for (let level = 0; level < depth; level++) {
      if (level >= keys.length) {
        cells.push({ kind: 'subtotal', keys, level, colspan: depth - level, rowspan: 1 });
        break;
      }
      const previous = at > 0 ? keysAt(rows[at - 1]) : null;
      if (level < depth - 1 && previous && sameKeysTo(previous, keys, level)) continue;
      let rowspan = 1;
      for (let next = at + 1; next < rows.length; next++) {
        const following = keysAt(rows[next]);
        if (!following || !sameKeysTo(following, keys, level)) break;
        rowspan++;
      }
      cells.push({ kind: 'value', keys: keys.slice(0, level + 1), level, colspan: 1, rowspan });
    }
    return cells;
  });
}

/** A total's name: its own heading, else its summary with its field's name. */
export function crosstabTotalName(total: CrosstabTotal, translate: Translate): string {
  return total.label || translate(`reports.summaryOf.${total.summary}`, { field: total.field?.display_name ?? total.ident });
}

/** The average column's heading: the layout's own, else "per" the fields across. */
export function crosstabAverageLabel(view: CrosstabView, translate: Translate): string {
  return view.averageLabel || translate('reports.averagePer', { field: view.across.map((f) => f.display_name).join(' · ') });
}

/** The notes on columns left out and on what the averages cover, as one text; empty when there are none. */
export function crosstabNotes(view: CrosstabView, averageLabel: string, translate: Translate): string {
  const notes: string[] = [];
  const full = view.columns.filter((keys) => keys.length >= view.across.length).length;
  if (view.allColumns > full) {
    const key = view.right.includes('total') ? 'reports.lastColumnsShownTotal' : 'reports.lastColumnsShown';
    notes.push(translate(key, { count: view.allColumns, shown: full, pluralBy: full }));
  }
  if (view.right.includes('average')) {
    const over = view.averageColumns || view.allColumns;
    if (over > 0) notes.push(translate('reports.averageOver', { average: averageLabel, count: over }));
    if (view.averageBlankLeftOut) {
      notes.push(
        view.across.length === 1
          ? translate('reports.averageBlankLeftOut', { field: view.across[0]!.display_name })
          : translate('reports.averageBlankLeftOutLevels'),
      );
    }
  }
  return notes.join(' ');
}

export const crosstabNoteKeys = [
  'reports.lastColumnsShown',
  'reports.lastColumnsShownTotal',
  'reports.averageOver',
  'reports.averageBlankLeftOut',
  'reports.averageBlankLeftOutLevels',
  'reports.averagePer',
];
