// A crosstab of the in-browser engine worked out as the host works it out, in the host's steps:
// the shape the layout asks for, the keys down and across at every level (blank text counts as
// empty), the keys shown (subtotal lines and columns where asked, only the last columns where
// asked, within the limits), the columns an average reads, one cell per pair of keys that has
// records with a figure for each total, the lines, and the answer, with the levels given whenever
// either side has more than one field.
import type { CrosstabFigures, CrosstabLine, CrosstabRun, FieldDef, Layout, Total, Value } from '../../../wire/generated/commands';
import { collator, compareValues, NULL, valueText } from '../value/cellValues';
import { crosstabLineAverage, type AverageBook } from './crosstabAverages';
import { columnsRefusal, rowsRefusal, type CrosstabSize } from './crosstabLimits';
import type { Read } from '../records/recordReading';
import { refuse } from '../value/refusals';
import { storedWhole, summarise } from './summaries';

type Key = Value[];
type Crosstab = Extract<Layout, { layout: 'crosstab' }>;

const levelValue = (r: Read, f: FieldDef): Value => {
  const v = r.record[f.ident] ?? NULL;
  return v.type === 'text' && v.value === '' ? NULL : v;
};

/** Empty first, then text by the collation and everything else by value. */
function compareKeyPart(a: Value, b: Value): number {
  if (a.type === 'null' || b.type === 'null') return a.type === b.type ? 0 : a.type === 'null' ? -1 : 1;
  if (a.type === 'text' && b.type === 'text') return collator.compare(a.value, b.value) || (a.value < b.value ? -1 : a.value > b.value ? 1 : 0);
  return compareValues(a, b);
}

const keyText = (key: Key) => JSON.stringify(key.map((v) => [v.type, v.type === 'null' ? null : String(v.value)]));

function distinctKeys(rows: Read[], levels: FieldDef[]): Key[] {
  const seen = new Map<string, Key>();
  for (const r of rows) {
    const key = levels.map((f) => levelValue(r, f));
    seen.set(keyText(key), key);
  }
  return [...seen.values()].sort((a, b) => {
    for (let i = 0; i < a.length; i++) {
      const c = compareKeyPart(a[i]!, b[i]!);
      if (c !== 0) return c;
    }
    return 0;
  });
}

/** The keys with, when asked, a shorter key after the last of each run that shares its start. */
function withSubtotalKeys(keys: Key[], subtotals: boolean): Key[] {
  const out: Key[] = [];
  keys.forEach((key, i) => {
    out.push(key);
    if (!subtotals || key.length < 2) return;
    for (let f = key.length - 1; f >= 1; f--) {
      const next = keys[i + 1];
      const continues = next !== undefined && next.length >= f && key.slice(0, f).every((v, k) => keyText([v]) === keyText([next[k]!]));
      if (!continues) out.push(key.slice(0, f));
    }
  });
  return out;
}

/** The text a heading shows for one key value. */
function headingLabel(v: Value): string {
  if (v.type === 'null') return '\u2014';
  if (v.type === 'text')
    return v.value === '\u2014'
      ? '\u201c\u2014\u201d'
      : v.value
          .replace(/\n$/, '')
          .split('\n')
          .map((l) => l.replace(/\r$/, ''))
          .join(', ');
  if (v.type === 'boolean') return v.value ? '\u2713' : '\u2717';
  return valueText(v);
}

const keyLabel = (key: Key): Value => (key.length === 1 ? key[0]! : { type: 'text', value: key.map(headingLabel).join(' \u00b7 ') });

/** A set of levels as one field: the level itself, or a text field named after all of them. */
export function levelsField(levels: FieldDef[]): FieldDef {
  if (levels.length === 1) return levels[0]!;
  return {
    ...levels[0]!,
    display_name: levels.map((l) => l.display_name).join(' \u00b7 '),
    field_type: { kind: 'text', max_len: null },
    calculated: false,
    summarises: false,
    formula: null,
    default_value: null,
    rules: [],
    formatting: [],
  } as FieldDef;
}

export interface CrosstabWork {
  run: CrosstabRun;
  down: FieldDef[];
  across: FieldDef[];
}

const ALL = '[]';
const JOIN = '\u0001';

/** The depths of a list of keys to group by: none first, then each depth in order of appearance. */
function keyDepths(keys: Key[]): number[] {
  const out = [0];
  for (const k of keys) if (!out.includes(k.length)) out.push(k.length);
  return out;
}

/** What the layout asks for: the levels down and across, the totals over their fields, and how the lines end. */
interface CrosstabShape {
  down: FieldDef[];
  across: FieldDef[];
  totals: Total[];
  fields: FieldDef[];
  subtotals: boolean;
  rowTotals: NonNullable<Crosstab['row_totals']>;
  averages: boolean;
  sideBySide: boolean;
  /** Only the last columns, on a crosstab with one level across; null for all of them. */
  last: number | null;
  /** For each total, where its exact sum stands in a cell's figures (its count follows), or null. */
  hiddenAt: (number | null)[];
}

function crosstabShape(fieldOf: (ident: string) => FieldDef, layout: Crosstab): CrosstabShape {
  const down = [layout.down, ...(layout.down_inner ?? [])].map(fieldOf);
  const across = [layout.across, ...(layout.across_inner ?? [])].map(fieldOf);
  const totals: Total[] = [layout.cell, ...(layout.more ?? [])];
  const fields = totals.map((t) => fieldOf(t.field));
  const rowTotals = layout.row_totals ?? 'total';
  const averages = rowTotals === 'average' || rowTotals === 'both';
  // An average of whole numbers or amounts keeps each cell's sum and count, so the average per
  // column can be exact.
  const hiddenAt: (number | null)[] = [];
  let nextHidden = totals.length;
  for (const [i, t] of totals.entries()) {
    const kind = fields[i]!.field_type.kind;
    const exact = averages && t.summary === 'average' && (kind === 'integer' || kind === 'decimal');
    hiddenAt.push(exact ? nextHidden : null);
    if (exact) nextHidden += 2;
  }
  return {
    down,
    across,
    totals,
    fields,
    subtotals: layout.subtotals ?? true,
    rowTotals,
    averages,
    sideBySide: (layout.side_by_side ?? false) && totals.length > 1,
    last: layout.last_columns != null && across.length === 1 ? layout.last_columns : null,
    hiddenAt,
  };
}

/** Every key down and across that the records hold, in order. */
interface CrosstabKeys {
  down: Key[];
  across: Key[];
}

function readKeys(rows: Read[], shape: CrosstabShape): CrosstabKeys {
  return { down: distinctKeys(rows, shape.down), across: distinctKeys(rows, shape.across) };
}

/** The keys the crosstab shows, subtotal keys among them; refused when there are more than it may show. */
interface ShownKeys {
  lines: Key[];
  columns: Key[];
}

function shownKeys(keys: CrosstabKeys, shape: CrosstabShape): ShownKeys {
  const columns = shape.last !== null ? keys.across.slice(Math.max(0, keys.across.length - shape.last)) : withSubtotalKeys(keys.across, shape.subtotals);
  const size: CrosstabSize = {
    keysAcross: keys.across.length,
    last: shape.last,
    columns: columns.length,
    rows: 0,
    totals: shape.totals.length,
    downLevels: shape.down.length,
    acrossLevels: shape.across.length,
    subtotals: shape.subtotals,
    sideBySide: shape.sideBySide,
    rowTotal: shape.rowTotals !== 'neither',
    averages: shape.averages,
  };
  const wide = columnsRefusal(size);
  if (wide) refuse(wide);
  const lines = withSubtotalKeys(keys.down, shape.subtotals);
  size.rows = lines.length;
  const long = rowsRefusal(size);
  if (long) refuse(long);
  return { lines, columns };
}

/** The keys across as an average reads them: all of them, the columns not shown included. */
interface AverageColumns {
  texts: string[];
  blank: boolean[];
  averaged: number;
}

function averageColumns(keys: CrosstabKeys): AverageColumns {
  const blank = keys.across.map((k) => k.some((v) => v.type === 'null'));
  return { texts: keys.across.map(keyText), blank, averaged: blank.filter((b) => !b).length };
}

/** The figures of every pair of keys that has records, the grand totals, and where each line has records. */
interface CrosstabCells {
  entry: (line: string, column: string) => Value[] | undefined;
  grand: Value[];
  positions: Map<string, number[]>;
}

/** One figure per total over the records chosen. */
const summariesOf = ({ totals, fields }: CrosstabShape, chosen: Read[]): Value[] =>
  totals.map((t, i) =>
    summarise(
      t.summary,
      chosen.map((r) => r.record[fields[i]!.ident] ?? NULL),
      fields[i],
    ),
  );

/** A cell's figures: one per total, then the exact sum and count of each average kept exact. */
function figuresOf(shape: CrosstabShape, chosen: Read[]): Value[] {
  const { fields } = shape;
  const entry = summariesOf(shape, chosen);
  for (const [i, at] of shape.hiddenAt.entries()) {
    if (at === null) continue;
    const held = chosen.map((r) => storedWhole(r.record[fields[i]!.ident] ?? NULL, fields[i]!)).filter((w) => w !== null);
    entry.push(held.length === 0 ? NULL : { type: 'integer', value: String(held.reduce((s, w) => s + w, 0n)) });
    entry.push({ type: 'integer', value: held.length });
  }
  return entry;
}

function readCells(rows: Read[], shape: CrosstabShape, shown: ShownKeys, columns: AverageColumns): CrosstabCells {
  // The records of each pair of key depths, grouped by the keys' starts, as the grouped queries
  // of the host group them; a pair without records has no cell.
  const downDepths = keyDepths(shown.lines);
  const acrossDepths = keyDepths(shown.columns);
  const groups = new Map<string, Read[]>();
  for (const r of rows) {
    const downKey = shape.down.map((f) => levelValue(r, f));
    const acrossKey = shape.across.map((f) => levelValue(r, f));
    for (const d of downDepths) {
      for (const a of acrossDepths) {
        if (d === 0 && a === 0) continue;
        const at = keyText(downKey.slice(0, d)) + JOIN + keyText(acrossKey.slice(0, a));
        const list = groups.get(at);
        if (list) list.push(r);
        else groups.set(at, [r]);
      }
    }
  }
  const entries = new Map<string, Value[]>();
  for (const [at, chosen] of groups) entries.set(at, figuresOf(shape, chosen));
  // Where each line has records among all the keys across, the columns not shown included.
  const positions = new Map<string, number[]>();
  if (shape.averages) {
    const index = new Map(columns.texts.map((t, i) => [t, i]));
    for (const at of entries.keys()) {
      const [line, column] = at.split(JOIN) as [string, string];
      const p = index.get(column);
      if (p === undefined || JSON.parse(column).length !== shape.across.length) continue;
      positions.set(line, [...(positions.get(line) ?? []), p]);
    }
    for (const list of positions.values()) list.sort((a, b) => a - b);
  }
  return { entry: (line, column) => entries.get(line + JOIN + column), grand: summariesOf(shape, rows), positions };
}

const cellOf = (cells: CrosstabCells, line: string, column: string, k: number): Value => cells.entry(line, column)?.[k] ?? NULL;

/** The averages per column of a line, one per total; none unless the layout shows them. */
function lineAverages(shape: CrosstabShape, cells: CrosstabCells, columns: AverageColumns): (line: string) => Value[] {
  if (!shape.averages) return () => [];
  const book: AverageBook = {
    summaries: shape.totals.map((t) => t.summary),
    fields: shape.fields,
    hiddenAt: shape.hiddenAt,
    entry: cells.entry,
    grand: cells.grand,
    positions: cells.positions,
    acrossKeys: columns.texts,
    blank: columns.blank,
    averagedColumns: columns.averaged,
  };
  return (line) => shape.totals.map((_, k) => crosstabLineAverage(book, line, k));
}

/** Every line shown, subtotal lines among them, with its cells of the first total, its total and its averages. */
function levelLines(shown: ShownKeys, cells: CrosstabCells, averagesOf: (line: string) => Value[]): CrosstabLine[] {
  const columnTexts = shown.columns.map(keyText);
  return shown.lines.map((keys) => {
    const text = keyText(keys);
    const line: CrosstabLine = { keys, cells: columnTexts.map((c) => cellOf(cells, text, c, 0)), total: cellOf(cells, text, ALL, 0) };
    const averages = averagesOf(text);
    if (averages.length > 0) line.averages = averages;
    return line;
  });
}

const positionsOfLength = (keys: Key[], length: number) =>
  keys
    .map((k, i) => [k, i] as const)
    .filter(([k]) => k.length === length)
    .map(([, i]) => i);

/** The answer: the full lines and columns with their headings, the figures of the other totals, the levels and the averages. */
function crosstabAnswer(
  shape: CrosstabShape,
  keys: CrosstabKeys,
  shown: ShownKeys,
  cells: CrosstabCells,
  lines: CrosstabLine[],
  columns: AverageColumns,
  averagesOf: (line: string) => Value[],
): CrosstabRun {
  const { totals, fields } = shape;
  const { grand } = cells;
  const lineTexts = shown.lines.map(keyText);
  const columnTexts = shown.columns.map(keyText);
  const columnTotals = columnTexts.map((c) => cellOf(cells, ALL, c, 0));
  const fullRows = positionsOfLength(shown.lines, shape.down.length);
  const fullColumns = positionsOfLength(shown.columns, shape.across.length);
  const moreFigures = (rowsAt: number[], columnsAt: number[]): CrosstabFigures[] =>
    totals.slice(1).map((t, j) => {
      const k = j + 1;
      return {
        field: fields[k]!,
        summary: t.summary,
        cells: rowsAt.map((r) => columnsAt.map((c) => cellOf(cells, lineTexts[r]!, columnTexts[c]!, k))),
        totals: rowsAt.map((r) => cellOf(cells, lineTexts[r]!, ALL, k)),
        column_totals: columnsAt.map((c) => cellOf(cells, ALL, columnTexts[c]!, k)),
        grand_total: grand[k] ?? NULL,
      };
    });

  const run: CrosstabRun = {
    across: fullColumns.map((i) => keyLabel(shown.columns[i]!)),
    down: fullRows.map((i) => {
      const l = lines[i]!;
      return { key: keyLabel(l.keys), cells: fullColumns.map((c) => l.cells[c]!), total: l.total, ...(l.averages ? { averages: l.averages } : {}) };
    }),
    column_totals: fullColumns.map((i) => columnTotals[i]!),
    grand_total: grand[0] ?? NULL,
    levels: null,
  };
  const more = moreFigures(fullRows, fullColumns);
  if (more.length > 0) run.more = more;
  if (shape.down.length > 1 || shape.across.length > 1) {
    run.levels = { down_fields: shape.down, across_fields: shape.across, across: shown.columns, down: lines, column_totals: columnTotals };
    const all = moreFigures(
      shown.lines.map((_, i) => i),
      shown.columns.map((_, i) => i),
    );
    if (all.length > 0) run.levels.more = all;
  }
  if ((shape.last !== null || shape.averages) && keys.across.length > 0) run.all_columns = keys.across.length;
  if (shape.averages) {
    run.averages = averagesOf(ALL);
    if (columns.averaged > 0) run.average_columns = columns.averaged;
    if (columns.blank.includes(true)) run.average_blank_left_out = true;
  }
  return run;
}

export function crosstabFigures(rows: Read[], fieldOf: (ident: string) => FieldDef, layout: Crosstab): CrosstabWork {
  const shape = crosstabShape(fieldOf, layout);
  const keys = readKeys(rows, shape);
  const shown = shownKeys(keys, shape);
  const columns = averageColumns(keys);
  const cells = readCells(rows, shape, shown, columns);
  const averagesOf = lineAverages(shape, cells, columns);
  const lines = levelLines(shown, cells, averagesOf);
  return { run: crosstabAnswer(shape, keys, shown, cells, lines, columns, averagesOf), down: shape.down, across: shape.across };
}
