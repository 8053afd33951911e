// A crosstab of the in-browser engine worked out as the host works it out: the keys down and
// across at every level (blank text counts as empty), subtotal lines and columns where asked, one
// cell per pair of keys that has records, and the levels given whenever either side has more
// than one field.
import type { CrosstabLine, CrosstabRun, FieldDef, Layout, Value } from '../generated/commands';
import { collator, compareValues, NULL, valueText } from './cellValues';
import type { Read } from './recordReading';
import { summarise } from './summaries';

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
  if (v.type === 'text') return v.value === '\u2014' ? '\u201c\u2014\u201d' : v.value.replace(/\n$/, '').split('\n').map((l) => l.replace(/\r$/, '')).join(', ');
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

export function crosstabFigures(rows: Read[], fieldOf: (ident: string) => FieldDef, layout: Crosstab): CrosstabWork {
  const down = [layout.down, ...(layout.down_inner ?? [])].map(fieldOf);
  const across = [layout.across, ...(layout.across_inner ?? [])].map(fieldOf);
  const cellField = fieldOf(layout.cell.field);
  const keysDown = distinctKeys(rows, down);
  const keysAcross = distinctKeys(rows, across);
  const columns = withSubtotalKeys(keysAcross, layout.subtotals ?? true);
  const lines = withSubtotalKeys(keysDown, layout.subtotals ?? true);
  // Each cell sums up the records whose keys begin with the line's and the column's keys; a pair
  // without records has no cell.
  const starts = (r: Read, levels: FieldDef[], key: Key) => key.every((v, i) => keyText([levelValue(r, levels[i]!)]) === keyText([v]));
  const cell = (line: Key, column: Key): Value => {
    const chosen = rows.filter((r) => starts(r, down, line) && starts(r, across, column));
    if (chosen.length === 0) return NULL;
    return summarise(layout.cell.summary, chosen.map((r) => r.record[cellField.ident] ?? NULL), cellField);
  };
  const levelLines: CrosstabLine[] = lines.map((keys) => ({ keys, cells: columns.map((c) => cell(keys, c)), total: cell(keys, []) }));
  const columnTotals = columns.map((c) => cell([], c));
  const fullColumns = columns.map((c, i) => [c, i] as const).filter(([c]) => c.length === across.length);
  const run: CrosstabRun = {
    across: fullColumns.map(([c]) => keyLabel(c)),
    down: levelLines.filter((l) => l.keys.length === down.length).map((l) => ({ key: keyLabel(l.keys), cells: fullColumns.map(([, i]) => l.cells[i]!), total: l.total })),
    column_totals: fullColumns.map(([, i]) => columnTotals[i]!),
    grand_total: rows.length === 0 && layout.cell.summary !== 'count' && layout.cell.summary !== 'sum' ? NULL : summarise(layout.cell.summary, rows.map((r) => r.record[cellField.ident] ?? NULL), cellField),
    levels: null,
  };
  if (down.length > 1 || across.length > 1) {
    run.levels = { down_fields: down, across_fields: across, across: columns, down: levelLines, column_totals: columnTotals };
  }
  return { run, down, across };
}
