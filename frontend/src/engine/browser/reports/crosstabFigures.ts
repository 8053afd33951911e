// A crosstab of the in-browser engine worked out as the host works it out: the keys down and
// across at every level (blank text counts as empty), subtotal lines and columns where asked, only
// the last columns where asked, one cell per pair of keys that has records with a figure for each
// total, the averages per column, and the levels given whenever either side has more than one
// field.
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

export function crosstabFigures(rows: Read[], fieldOf: (ident: string) => FieldDef, layout: Crosstab): CrosstabWork {
  const down = [layout.down, ...(layout.down_inner ?? [])].map(fieldOf);
  const across = [layout.across, ...(layout.across_inner ?? [])].map(fieldOf);
  const totals: Total[] = [layout.cell, ...(layout.more ?? [])];
  const fields = totals.map((t) => fieldOf(t.field));
  const subtotals = layout.subtotals ?? true;
  const rowTotals = layout.row_totals ?? 'total';
  const averages = rowTotals === 'average' || rowTotals === 'both';
  const sideBySide = (layout.side_by_side ?? false) && totals.length > 1;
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

  const keysDown = distinctKeys(rows, down);
  const keysAcross = distinctKeys(rows, across);
  const cut = layout.last_columns != null && across.length === 1;
  const columns = cut ? keysAcross.slice(Math.max(0, keysAcross.length - layout.last_columns!)) : withSubtotalKeys(keysAcross, subtotals);
  const size: CrosstabSize = {
    keysAcross: keysAcross.length,
    last: cut ? layout.last_columns! : null,
    columns: columns.length,
    rows: 0,
    totals: totals.length,
    downLevels: down.length,
    acrossLevels: across.length,
    subtotals,
    sideBySide,
    rowTotal: rowTotals !== 'neither',
    averages,
  };
  const wide = columnsRefusal(size);
  if (wide) refuse(wide);
  const lines = withSubtotalKeys(keysDown, subtotals);
  size.rows = lines.length;
  const long = rowsRefusal(size);
  if (long) refuse(long);

  // The records of each pair of key depths, grouped by the keys' starts, as the grouped queries
  // of the host group them; a pair without records has no cell.
  const downDepths = keyDepths(lines);
  const acrossDepths = keyDepths(columns);
  const groups = new Map<string, Read[]>();
  for (const r of rows) {
    const downKey = down.map((f) => levelValue(r, f));
    const acrossKey = across.map((f) => levelValue(r, f));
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
  const figuresOf = (chosen: Read[]): Value[] => {
    const entry = totals.map((t, i) =>
      summarise(
        t.summary,
        chosen.map((r) => r.record[fields[i]!.ident] ?? NULL),
        fields[i],
      ),
    );
    for (const [i, at] of hiddenAt.entries()) {
      if (at === null) continue;
      const held = chosen.map((r) => storedWhole(r.record[fields[i]!.ident] ?? NULL, fields[i]!)).filter((w) => w !== null);
      entry.push(held.length === 0 ? NULL : { type: 'integer', value: String(held.reduce((s, w) => s + w, 0n)) });
      entry.push({ type: 'integer', value: held.length });
    }
    return entry;
  };
  const entries = new Map<string, Value[]>();
  for (const [at, chosen] of groups) entries.set(at, figuresOf(chosen));
  const entry = (line: string, column: string) => entries.get(line + JOIN + column);
  const cell = (line: string, column: string, k: number): Value => entry(line, column)?.[k] ?? NULL;
  const grand = totals.map((t, i) =>
    summarise(
      t.summary,
      rows.map((r) => r.record[fields[i]!.ident] ?? NULL),
      fields[i],
    ),
  );

  // Where each line has records among all the keys across, the columns not shown included.
  const acrossTexts = keysAcross.map(keyText);
  const blank = keysAcross.map((k) => k.some((v) => v.type === 'null'));
  const positions = new Map<string, number[]>();
  if (averages) {
    const index = new Map(acrossTexts.map((t, i) => [t, i]));
    for (const at of entries.keys()) {
      const [line, column] = at.split(JOIN) as [string, string];
      const p = index.get(column);
      if (p === undefined || JSON.parse(column).length !== across.length) continue;
      positions.set(line, [...(positions.get(line) ?? []), p]);
    }
    for (const list of positions.values()) list.sort((a, b) => a - b);
  }
  const averagedColumns = blank.filter((b) => !b).length;
  const book: AverageBook = {
    summaries: totals.map((t) => t.summary),
    fields,
    hiddenAt,
    entry,
    grand,
    positions,
    acrossKeys: acrossTexts,
    blank,
    averagedColumns,
  };
  const lineAverages = (line: string) => (averages ? totals.map((_, k) => crosstabLineAverage(book, line, k)) : []);

  const lineTexts = lines.map(keyText);
  const columnTexts = columns.map(keyText);
  const levelLines: CrosstabLine[] = lines.map((keys, r) => {
    const line: CrosstabLine = { keys, cells: columnTexts.map((c) => cell(lineTexts[r]!, c, 0)), total: cell(lineTexts[r]!, ALL, 0) };
    const shown = lineAverages(lineTexts[r]!);
    if (shown.length > 0) line.averages = shown;
    return line;
  });
  const columnTotals = columnTexts.map((c) => cell(ALL, c, 0));
  const fullRows = lines
    .map((k, i) => [k, i] as const)
    .filter(([k]) => k.length === down.length)
    .map(([, i]) => i);
  const fullColumns = columns
    .map((k, i) => [k, i] as const)
    .filter(([k]) => k.length === across.length)
    .map(([, i]) => i);
  const everyRow = lines.map((_, i) => i);
  const everyColumn = columns.map((_, i) => i);
  const moreFigures = (rowsAt: number[], columnsAt: number[]): CrosstabFigures[] =>
    totals.slice(1).map((t, j) => {
      const k = j + 1;
      return {
        field: fields[k]!,
        summary: t.summary,
        cells: rowsAt.map((r) => columnsAt.map((c) => cell(lineTexts[r]!, columnTexts[c]!, k))),
        totals: rowsAt.map((r) => cell(lineTexts[r]!, ALL, k)),
        column_totals: columnsAt.map((c) => cell(ALL, columnTexts[c]!, k)),
        grand_total: grand[k] ?? NULL,
      };
    });

  const run: CrosstabRun = {
    across: fullColumns.map((i) => keyLabel(columns[i]!)),
    down: fullRows.map((i) => {
      const l = levelLines[i]!;
      return { key: keyLabel(l.keys), cells: fullColumns.map((c) => l.cells[c]!), total: l.total, ...(l.averages ? { averages: l.averages } : {}) };
    }),
    column_totals: fullColumns.map((i) => columnTotals[i]!),
    grand_total: grand[0] ?? NULL,
    levels: null,
  };
  const more = moreFigures(fullRows, fullColumns);
  if (more.length > 0) run.more = more;
  if (down.length > 1 || across.length > 1) {
    run.levels = { down_fields: down, across_fields: across, across: columns, down: levelLines, column_totals: columnTotals };
    const all = moreFigures(everyRow, everyColumn);
    if (all.length > 0) run.levels.more = all;
  }
  if ((cut || averages) && keysAcross.length > 0) run.all_columns = keysAcross.length;
  if (averages) {
    run.averages = lineAverages(ALL);
    if (averagedColumns > 0) run.average_columns = averagedColumns;
    if (blank.includes(true)) run.average_blank_left_out = true;
  }
  return { run, down, across };
}
