// The average per column of a crosstab line, worked out as the host works it out: exact fractions
// of whole numbers and amounts, held within the host's 128 bits, and floating point where a figure
// cannot be held exactly.
import type { FieldDef, Summary, Value } from '../../../wire/generated/commands';
import { NULL } from '../value/cellValues';

interface Fraction {
  n: bigint;
  d: bigint;
}

// The host holds its fractions in signed 128-bit numbers; a step past them is worked out in
// floating point there, so it is here too.
const LIMIT = 1n << 127n;
const fits = (x: bigint) => x < LIMIT && x >= -LIMIT;
const abs = (x: bigint) => (x < 0n ? -x : x);

function gcd(a: bigint, b: bigint): bigint {
  a = abs(a);
  b = abs(b);
  while (b !== 0n) [a, b] = [b, a % b];
  return a === 0n ? 1n : a;
}

function reduced(n: bigint, d: bigint): Fraction {
  if (d < 0n) [n, d] = [-n, -d];
  const g = gcd(n, d);
  return { n: n / g, d: d / g };
}

function add(a: Fraction, b: Fraction): Fraction | null {
  const g = gcd(a.d, b.d);
  const left = a.n * (b.d / g);
  const right = b.n * (a.d / g);
  const d = a.d * (b.d / g);
  if (!fits(left) || !fits(right) || !fits(left + right) || !fits(d)) return null;
  return reduced(left + right, d);
}

function divided(f: Fraction, by: bigint): Fraction | null {
  const g = gcd(f.n, by);
  const d = f.d * (by / g);
  return fits(d) ? reduced(f.n / g, d) : null;
}

const MOST_DIGITS = 36;

/** A whole number or an amount as a fraction; none for any other value. */
export function exactFraction(v: Value): Fraction | null {
  if (v.type === 'integer') return { n: BigInt(String(v.value)), d: 1n };
  if (v.type !== 'decimal') return null;
  let text = v.value.trim();
  const negative = text.startsWith('-');
  if (negative) text = text.slice(1);
  const point = text.indexOf('.');
  const whole = point < 0 ? text : text.slice(0, point);
  const fraction = point < 0 ? '' : text.slice(point + 1);
  if (whole === '' && fraction === '') return null;
  if (whole.length + fraction.length > MOST_DIGITS || !/^\d*$/.test(whole + fraction)) return null;
  const f = reduced(BigInt(whole + fraction || '0'), 10n ** BigInt(fraction.length));
  return { n: negative ? -f.n : f.n, d: f.d };
}

/** numerator / denominator to `scale` places, half away from zero; none past 128 bits. */
export function fractionToDecimal(n: bigint, d: bigint, scale: number): Value | null {
  if (scale > 38 || d === 0n) return null;
  const scaled = n * 10n ** BigInt(scale);
  if (!fits(scaled)) return null;
  let q = scaled / d;
  const r = scaled % d;
  if (abs(r) >= abs(d) - abs(r)) q += scaled < 0n !== d < 0n ? -1n : 1n;
  let digits = abs(q)
    .toString()
    .padStart(scale + 1, '0');
  if (scale > 0) digits = `${digits.slice(0, digits.length - scale)}.${digits.slice(digits.length - scale)}`;
  return { type: 'decimal', value: q < 0n ? `-${digits}` : digits };
}

function asNumber(v: Value): number | null {
  if (v.type === 'integer') return Number(v.value);
  if (v.type === 'number') return v.value;
  if (v.type === 'decimal') {
    const d = Number(v.value);
    return v.value.trim() !== '' && Number.isFinite(d) ? d : null;
  }
  return null;
}

function exactMean(parts: Fraction[], columns: number): Fraction | null {
  let sum: Fraction | null = { n: 0n, d: 1n };
  for (const f of parts) {
    sum = add(sum, f);
    if (!sum) return null;
  }
  return divided(sum, BigInt(columns));
}

/** The sum of the values divided by the number of columns; a column without a value adds nothing. */
export function averageOverColumns(values: Value[], columns: number, floating: boolean, scale: number): Value {
  if (columns === 0) return NULL;
  if (!floating) {
    const parts: Fraction[] = [];
    let exact = true;
    for (const v of values) {
      if (v.type === 'null') continue;
      const f = exactFraction(v);
      if (!f) {
        exact = false;
        break;
      }
      parts.push(f);
    }
    const mean = exact ? exactMean(parts, columns) : null;
    const decimal = mean ? fractionToDecimal(mean.n, mean.d, scale) : null;
    if (decimal) return decimal;
  }
  const sum = values.reduce((s, v) => s + (asNumber(v) ?? 0), 0);
  return { type: 'number', value: sum / columns };
}

interface AverageKind {
  has: boolean;
  floating: boolean;
  scale: number;
}

function averageKind(summary: Summary, field: FieldDef): AverageKind {
  if (summary === 'count') return { has: true, floating: false, scale: 2 };
  const type = field.field_type;
  if (type.kind === 'integer') return { has: true, floating: false, scale: 2 };
  if (type.kind === 'decimal') return { has: true, floating: false, scale: type.scale };
  if (type.kind === 'number') return { has: true, floating: true, scale: 0 };
  return { has: false, floating: false, scale: 0 };
}

function meanOfFractions(parts: Fraction[], kind: AverageKind): Value {
  if (parts.length === 0) return NULL;
  if (!kind.floating) {
    const mean = exactMean(parts, parts.length);
    const decimal = mean ? fractionToDecimal(mean.n, mean.d, kind.scale) : null;
    if (decimal) return decimal;
  }
  const sum = parts.reduce((s, f) => s + Number(f.n) / Number(f.d), 0);
  return { type: 'number', value: sum / parts.length };
}

/** What a crosstab keeps for its averages: the figures by line and column, and the columns across. */
export interface AverageBook {
  summaries: Summary[];
  fields: FieldDef[];
  /** For each total, where its hidden sum stands in a cell entry (its count follows), or null. */
  hiddenAt: (number | null)[];
  /** The entry of a line and a column, by their key texts; "[]" for the total row or column. */
  entry: (line: string, column: string) => Value[] | undefined;
  grand: Value[];
  /** For each line key text, the positions among all keys across where the line has records. */
  positions: Map<string, number[]>;
  acrossKeys: string[];
  blank: boolean[];
  averagedColumns: number;
}

/** The average per column of one total for one line. */
export function crosstabLineAverage(book: AverageBook, line: string, total: number): Value {
  const summary = book.summaries[total]!;
  const kind = averageKind(summary, book.fields[total]!);
  if (!kind.has || book.averagedColumns === 0) return NULL;
  const positions = book.positions.get(line) ?? [];
  const cell = (p: number, at: number) => book.entry(line, book.acrossKeys[p]!)?.[at] ?? NULL;

  if (summary === 'count' || summary === 'sum') {
    // Records with nothing filled in across the top are left out: their line's own total holds them,
    // so the other columns are added instead.
    const inBlank = positions.some((p) => book.blank[p]);
    let values: Value[];
    if (inBlank) values = positions.filter((p) => !book.blank[p]).map((p) => cell(p, total));
    else if (line === '[]') values = [book.grand[total] ?? NULL];
    else values = [book.entry(line, '[]')?.[total] ?? NULL];
    return averageOverColumns(values, book.averagedColumns, kind.floating, kind.scale);
  }

  const at = book.hiddenAt[total];
  if (summary === 'average' && at !== null && at !== undefined) {
    const field = book.fields[total]!.field_type;
    const power = 10n ** BigInt(field.kind === 'decimal' ? field.scale : 0);
    const parts: Fraction[] = [];
    for (const p of positions) {
      if (book.blank[p]) continue;
      const sum = cell(p, at);
      const count = cell(p, at + 1);
      if (sum.type !== 'integer' || count.type !== 'integer' || BigInt(String(count.value)) < 1n) continue;
      const d = BigInt(String(count.value)) * power;
      if (!fits(d)) return NULL;
      parts.push(reduced(BigInt(String(sum.value)), d));
    }
    return meanOfFractions(parts, kind);
  }

  // Least, greatest, and an average without hidden sums: the mean of the figures there are.
  const values = positions
    .filter((p) => !book.blank[p])
    .map((p) => cell(p, total))
    .filter((v) => v.type !== 'null');
  return averageOverColumns(values, values.length, kind.floating, kind.scale);
}
