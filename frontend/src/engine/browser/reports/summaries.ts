// Summaries of a field over records: count, sum, average, least and greatest, in the field's kind.
// Sums and averages are worked out as the database's sum() and avg() work them out over the
// stored values: whole numbers, and amounts held as whole numbers of their smallest unit, are
// added exactly in 64 bits; floating point numbers with a running compensation for what each
// addition loses. An exact sum past 64 bits is refused as the host refuses it.
import type { FieldDef, Summary, Value } from '../../../wire/generated/commands';
import { compareValues, NULL } from '../value/cellValues';
import { exactFraction } from './crosstabAverages';
import { invalid, refuse, said } from '../value/refusals';

const INT64_MAX = (1n << 63n) - 1n;
const INT64_MIN = -(1n << 63n);
// Whole numbers from 2^52 on are added in two parts, so the compensation keeps their low bits.
const SPLIT_FROM = 4503599627370496n;
const EXACT_INTEGER_LIMIT = 9007199254740991n;

/** A whole number or an amount in its field's smallest unit, as the database holds it. */
export function storedWhole(v: Value, field: FieldDef | undefined): bigint | null {
  const f = exactFraction(v);
  if (!f) return null;
  const scale = field?.field_type.kind === 'decimal' ? field.field_type.scale : 0;
  return (f.n * 10n ** BigInt(scale)) / f.d;
}

/** The running state of one sum() or avg(), step by step as the database keeps it. */
class RunningSum {
  count = 0;
  whole = 0n;
  sum = 0;
  error = 0;
  approximate = false;
  overflowed = false;

  #step(r: number): void {
    const s = this.sum;
    const t = s + r;
    if (Math.abs(s) > Math.abs(r)) this.error += s - t + r;
    else this.error += r - t + s;
    this.sum = t;
  }

  #stepWhole(v: bigint): void {
    if (v <= -SPLIT_FROM || v >= SPLIT_FROM) {
      const small = v % 16384n;
      this.#step(Number(v - small));
      this.#step(Number(small));
    } else {
      this.#step(Number(v));
    }
  }

  #begin(v: bigint): void {
    if (v <= -SPLIT_FROM || v >= SPLIT_FROM) {
      const small = v % 16384n;
      this.sum = Number(v - small);
      this.error = Number(small);
    } else {
      this.sum = Number(v);
      this.error = 0;
    }
    this.approximate = true;
  }

  addWhole(v: bigint): void {
    this.count += 1;
    if (this.approximate) {
      this.#stepWhole(v);
      return;
    }
    const next = this.whole + v;
    if (next <= INT64_MAX && next >= INT64_MIN) {
      this.whole = next;
      return;
    }
    this.overflowed = true;
    this.#begin(this.whole);
    this.#stepWhole(v);
  }

  addNumber(r: number): void {
    this.count += 1;
    if (!this.approximate) this.#begin(this.whole);
    else this.overflowed = false;
    this.#step(r);
  }

  #approximation(): number {
    return Number.isFinite(this.error) ? this.sum + this.error : this.sum;
  }

  /** sum(): none over no values; a whole number while every value was one. */
  total(): bigint | number | null {
    if (this.count === 0) return null;
    if (!this.approximate) return this.whole;
    if (this.overflowed) {
      const text =
        'these whole numbers add up to more than the largest whole number the database can hold \u2014 total fewer records, or total a field that holds numbers with decimals';
      refuse(invalid(text, said('design.sumTooLarge')));
    }
    return this.#approximation();
  }

  /** avg(): none over no values, otherwise a floating point number. */
  average(): number | null {
    if (this.count === 0) return null;
    const r = this.approximate ? this.#approximation() : Number(this.whole);
    return r / this.count;
  }
}

function runningSum(values: Value[], field: FieldDef | undefined): RunningSum {
  const run = new RunningSum();
  for (const v of values) {
    if (v.type === 'number') run.addNumber(v.value);
    else if (v.type === 'boolean') run.addWhole(v.value ? 1n : 0n);
    else if (field?.field_type.kind === 'number') run.addNumber(Number(v.value));
    else {
      const whole = storedWhole(v, field);
      if (whole !== null) run.addWhole(whole);
      else run.addNumber(Number(v.value));
    }
  }
  return run;
}

const integerValue = (n: bigint): Value => ({ type: 'integer', value: n <= EXACT_INTEGER_LIMIT && n >= -EXACT_INTEGER_LIMIT ? Number(n) : String(n) });

/** A stored whole number read back in the field's kind, as the host reads a column. */
function wholeInKind(n: bigint, field: FieldDef | undefined): Value {
  const type = field?.field_type;
  if (type?.kind === 'decimal') {
    const digits = (n < 0n ? -n : n).toString().padStart(type.scale + 1, '0');
    const text = type.scale > 0 ? `${digits.slice(0, digits.length - type.scale)}.${digits.slice(digits.length - type.scale)}` : digits;
    return { type: 'decimal', value: n < 0n ? `-${text}` : text };
  }
  if (type?.kind === 'number') return { type: 'number', value: Number(n) };
  return integerValue(n);
}

export function summarise(summary: Summary, values: Value[], field: FieldDef | undefined): Value {
  const present = values.filter((v) => v.type !== 'null');
  if (summary === 'count') return { type: 'integer', value: present.length };
  if (summary === 'least' || summary === 'greatest') {
    if (present.length === 0) return NULL;
    return present.reduce((a, b) => (compareValues(a, b) <= 0 === (summary === 'least') ? a : b));
  }
  const run = runningSum(present, field);
  if (summary === 'sum') {
    // A sum of nothing is nought, as the database's total gives it.
    const total = run.total() ?? 0n;
    return typeof total === 'bigint' ? wholeInKind(total, field) : { type: 'number', value: total };
  }
  // An average is a plain number, as avg() gives it: an amount's average is worked out in its
  // smallest unit, then scaled back.
  const average = run.average();
  if (average === null) return NULL;
  if (field?.field_type.kind === 'decimal') return { type: 'number', value: average / 10 ** field.field_type.scale };
  return { type: 'number', value: average };
}
