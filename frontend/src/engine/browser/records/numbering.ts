// Counters of the in-browser engine as the host keeps them: the settings checked, the first
// number worked out from the start, the stored next number and the largest number already in the
// field, trying a counter out, and numbering every empty record at once.
import type { Counter, FieldDef, FieldType, NumberingCheck, Value } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { NULL } from '../value/cellValues';
import { invalid, refuse, said, withPart } from '../value/refusals';
import type { TableState } from '../ground/state';
import { FIXED_STAMP, lockKey } from '../ground/state';

const START_BOUND = 1_000_000_000_000;
const STEP_BOUND = 1_000_000;
const MOST_LETTERS = 4;
const MOST_DIGITS = 12;

const isText = (t: FieldType) => t.kind === 'text';

/** The counter as it counts: no stored next number, and zeros in front only in a text field. No
 * letters and no zeros are left out, as the host writes a counter. */
export function workingCounter(counter: Counter, field: FieldDef): Counter {
  const { next: _next, letters, digits, ...rest } = counter;
  const zeros = isText(field.field_type) ? (digits ?? 0) : 0;
  return { ...rest, ...(letters ? { letters } : {}), ...(zeros > 0 ? { digits: zeros } : {}) };
}

/** Two counters count alike when start, step, letters and zeros agree; the next number is not compared. */
export function sameCounting(a: Counter, b: Counter): boolean {
  return (
    Number(a.start) === Number(b.start) &&
    Number(a.step) === Number(b.step) &&
    (a.letters ?? '') === (b.letters ?? '') &&
    Number(a.digits ?? 0) === Number(b.digits ?? 0)
  );
}

/** Letters and the number with its zeros in front, the sign kept first. */
export function counterText(counter: Counter, n: number): string {
  const digits = String(Math.abs(n)).padStart(Math.max((counter.digits ?? 0) - (n < 0 ? 1 : 0), 0), '0');
  return (counter.letters ?? '') + (n < 0 ? '-' : '') + digits;
}

export function counterValue(counter: Counter, type: FieldType, n: number): Value {
  return type.kind === 'integer' ? { type: 'integer', value: n } : { type: 'text', value: counterText(counter, n) };
}

const last = (first: number, step: number, count: number) => first + step * (count - 1);

function tooLong(key: 'counter.tooLong' | 'counter.lastTooLong', field: string, most: number, shown: string): never {
  const what = key === 'counter.tooLong' ? 'first' : 'last';
  const text =
    key === 'counter.tooLong'
      ? `'${field}' holds up to ${most} characters, and its first number, ${shown}, has more.`
      : `'${field}' holds up to ${most} characters. The records that have nothing in it would be numbered up to ${shown}, which has more. Make the field longer, or change the letters or the zeros in front.`;
  refuse(invalid(text, said(key, { count: String(most), field, most: String(most), [what]: shown })));
}

/** The field's most characters when the counter's text of n has more; null when it fits. */
function mostIfTooLong(counter: Counter, field: FieldDef, n: number): number | null {
  const most = field.field_type.kind === 'text' ? field.field_type.max_len : null;
  return most !== null && most !== undefined && [...counterText(counter, n)].length > most ? most : null;
}

function tooLongAt(counter: Counter, field: FieldDef, n: number, key: 'counter.tooLong' | 'counter.lastTooLong') {
  const most = mostIfTooLong(counter, field, n);
  if (most !== null) tooLong(key, field.display_name, most, counterText(counter, n));
}

/** Refuses a new record's number that its field cannot hold, in the counter's own words. */
export function refuseIfFull(counter: Counter, field: FieldDef, n: number): void {
  const most = mostIfTooLong(counter, field, n);
  if (most === null) return;
  const name = field.display_name;
  const next = counterText(counter, n);
  refuse(
    invalid(
      `'${name}' gives each new record the next number. The next number, ${next}, is longer than the field holds (up to ${most} characters). Make the field longer, or change the letters or the zeros in front.`,
      said('counter.full', { count: String(most), field: name, most: String(most), next }),
    ),
  );
}

function typePlural(type: FieldType): string {
  const words: Record<string, string> = {
    memo: 'long text',
    number: 'numbers',
    decimal: 'decimal numbers',
    boolean: 'yes or no',
    date: 'dates',
    time: 'times',
    timestamp: 'dates with times',
  };
  return words[type.kind] ?? type.kind;
}

export function checkCounterSettings(counter: Counter, field: FieldDef): void {
  const name = field.display_name;
  const type = field.field_type;
  if (!isText(type) && type.kind !== 'integer') {
    const holds = typePlural(type);
    refuse(
      invalid(
        `'${name}' holds ${holds}, so it cannot number its records. A number needs a whole number field, or a text field for letters in front.`,
        withPart(said('counter.wrongType', { field: name }), 'holds', holds, null),
      ),
    );
  }
  const letters = counter.letters ?? '';
  if (!isText(type) && letters !== '') {
    refuse(
      invalid(
        `Letters in front of a number need a text field, and '${name}' holds whole numbers. Change its type to text first, or leave the letters out.`,
        said('counter.lettersNeedText', { field: name }),
      ),
    );
  }
  const chars = [...letters];
  if (chars.length > MOST_LETTERS || chars.some((c) => /[0-9\s\p{Cc}]/u.test(c))) {
    refuse(
      invalid(
        'The letters in front can be up to 4 letters or marks, with no digits and no spaces: "C" or "INV-".',
        said('counter.letters', { most: String(MOST_LETTERS) }),
      ),
    );
  }
  if ((counter.digits ?? 0) > MOST_DIGITS)
    refuse(invalid('In Zeros in front, the number of digits can be at most 12.', said('counter.digits', { most: String(MOST_DIGITS) })));
  const start = Number(counter.start);
  const step = Number(counter.step);
  if (start < 0 || start >= START_BOUND) refuse(invalid('Start at has to be a whole number from 0 to 999,999,999,999.', said('counter.start')));
  if (step < 1 || step > STEP_BOUND) refuse(invalid('Count up by has to be a whole number from 1 to 1,000,000.', said('counter.step')));
  tooLongAt(counter, field, start, 'counter.tooLong');
}

/** The number a field's value holds for this counter: its letters, then 1 to 18 digits; none otherwise. */
export function counterNumberIn(counter: Counter, value: Value): number | null {
  const letters = counter.letters ?? '';
  if (value.type === 'integer') return letters === '' ? Number(value.value) : null;
  if (value.type !== 'text' || !value.value.startsWith(letters)) return null;
  const rest = value.value.slice(letters.length);
  return /^[0-9]{1,18}$/.test(rest) ? Number(rest) : null;
}

/** The first number a counter gives: its start, the stored next number, or past the largest already there. */
function firstNumber(rows: TableState['rows'], field: FieldDef, counter: Counter): number {
  let first = Number(counter.start);
  const stored = field.counts;
  if (stored && (stored.letters ?? '') === (counter.letters ?? '') && stored.next != null) first = Math.max(first, Number(stored.next));
  let largest: number | null = null;
  for (const r of rows) {
    const v = r.values[field.ident] ?? NULL;
    const n = isText(field.field_type) ? (v.type === 'text' ? counterNumberIn(counter, v) : null) : v.type === 'integer' ? Number(v.value) : null;
    if (n !== null && (largest === null || n > largest)) largest = n;
  }
  if (largest !== null) first = Math.max(first, largest + Number(counter.step));
  return first;
}

const emptyIn = (field: FieldDef) => (r: TableState['rows'][number]) => {
  const v = r.values[field.ident] ?? NULL;
  return v.type === 'null' || (v.type === 'text' && v.value === '');
};

/** What a counter would give, on the records the caller sees. */
export function checkNumbering(e: EngineCore, t: TableState, field: FieldDef, proposed: Counter): NumberingCheck {
  const counter = workingCounter(proposed, field);
  checkCounterSettings(counter, field);
  const rows = e.visibleRows(t);
  const first = firstNumber(rows, field, counter);
  const waiting = rows.filter(emptyIn(field)).length;
  tooLongAt(counter, field, first, 'counter.tooLong');
  if (waiting > 0) tooLongAt(counter, field, last(first, Number(counter.step), waiting), 'counter.lastTooLong');
  let repeats = 0;
  if (!field.unique) {
    const seen = new Map<string, number>();
    for (const r of rows) {
      const v = r.values[field.ident] ?? NULL;
      if (v.type === 'null') continue;
      const key = `${v.type}:${String(v.value)}`;
      seen.set(key, (seen.get(key) ?? 0) + 1);
    }
    repeats = [...seen.values()].filter((n) => n > 1).length;
  }
  return {
    next: counterValue(counter, field.field_type, first),
    empty: waiting,
    last: waiting >= 1 ? counterValue(counter, field.field_type, last(first, Number(counter.step), waiting)) : null,
    repeats,
  };
}

/** The stored counter a field gets when it starts counting: its next number worked out now. */
export function settledCounter(t: TableState, field: FieldDef, given: Counter): Counter {
  const counter = workingCounter(given, field);
  checkCounterSettings(counter, field);
  const first = firstNumber(t.rows, field, counter);
  // The records already there are not numbered now, but numbering them later must fit the field.
  const waiting = t.rows.filter(emptyIn(field)).length;
  tooLongAt(counter, field, first, 'counter.tooLong');
  if (waiting > 0) tooLongAt(counter, field, last(first, Number(counter.step), waiting), 'counter.lastTooLong');
  return { ...counter, next: first };
}

/** Every record with nothing in the field numbered in id order; the ids changed and what was given. */
export function numberRecords(e: EngineCore, t: TableState, field: FieldDef): { ids: number[]; count: number; first: Value | null; last: Value | null } {
  if (!field.counts) {
    refuse(
      invalid(
        `'${field.display_name}' does not number its records. Choose \u201cThe next number\u2026\u201d as its starting value first.`,
        said('counter.notNumbered', { field: field.display_name }),
      ),
    );
  }
  const counter = workingCounter(field.counts, field);
  checkCounterSettings(counter, field);
  const waiting = t.rows.filter(emptyIn(field)).sort((a, b) => a.id - b.id);
  for (const r of waiting) {
    const holder = e.state.foreignLocks.get(lockKey(t.def.ident, r.id));
    if (holder !== undefined) {
      refuse(
        invalid(
          `${holder} is editing record ${r.id}, so nothing was set — try again when they have finished`,
          said('fill.heldNumbered', { holder, id: String(r.id) }),
        ),
      );
    }
  }
  const first = firstNumber(t.rows, field, counter);
  const step = Number(counter.step);
  tooLongAt(counter, field, first, 'counter.tooLong');
  if (waiting.length > 0) tooLongAt(counter, field, last(first, step, waiting.length), 'counter.lastTooLong');
  waiting.forEach((r, i) => {
    const v = counterValue(counter, field.field_type, first + step * i);
    const before = r.values[field.ident] ?? NULL;
    r.values = { ...r.values, [field.ident]: v };
    r.version += 1;
    r.audit = { ...r.audit, updated_at: FIXED_STAMP, updated_by: e.state.author };
    e.state.history.push({
      table: t.def.ident,
      row_id: r.id,
      at: FIXED_STAMP,
      by: e.state.author,
      by_user_id: null,
      kind: 'changed',
      field: field.ident,
      field_name: field.display_name,
      old: before,
      new: v,
    });
  });
  field.counts = { ...counter, next: last(first, step, waiting.length + 1) };
  const count = waiting.length;
  return {
    ids: waiting.map((r) => r.id),
    count,
    first: count > 0 ? counterValue(counter, field.field_type, first) : null,
    last: count > 0 ? counterValue(counter, field.field_type, last(first, step, count)) : null,
  };
}
