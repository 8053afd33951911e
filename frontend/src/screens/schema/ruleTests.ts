// Whether a record's values keep to a rule, worked out in the page as the file would test it.
import type { FieldDef, TableDef, Value } from '../../wire/protocol';
import { evaluateFormula, type FormulaRecord } from '../../formula';
import { valueText, type Rule } from './ruleWords';

/** A decimal's text as a whole number at the scale: a longer fraction cut, a shorter one filled with zeros. */
export function scaledWhole(text: string, scale: number): bigint | null {
  const m = /^\s*([+-]?)(\d*)(?:\.(\d*))?\s*$/.exec(text);
  if (!m || (m[2] === '' && (m[3] ?? '') === '')) return null;
  const fraction = (m[3] ?? '').slice(0, scale).padEnd(scale, '0');
  const whole = BigInt(`${m[2] || '0'}${fraction}`);
  return m[1] === '-' ? -whole : whole;
}

const numeric = new Set(['integer', 'number', 'decimal', 'boolean']);

function asNumber(v: Value): number {
  if (v.type === 'boolean') return v.value ? 1 : 0;
  return Number(v.value);
}

const order = <T>(a: T, b: T) => (a < b ? -1 : a > b ? 1 : 0);

/** Compares a field's value with a rule's value: below 0, 0 or above 0. */
export function compareForRule(a: Value, b: Value, field: Pick<FieldDef, 'field_type'>): number {
  const type = field.field_type;
  if (type.kind === 'decimal') {
    const x = scaledWhole(valueText(a), type.scale);
    const y = scaledWhole(valueText(b), type.scale);
    if (x !== null && y !== null) return order(x, y);
    return order(valueText(a), valueText(b));
  }
  if (numeric.has(a.type) && numeric.has(b.type)) {
    const x = asNumber(a);
    const y = asNumber(b);
    if (!Number.isNaN(x) && !Number.isNaN(y)) return order(x, y);
  }
  return order(valueText(a), valueText(b));
}

const isNothing = (v: Value | null | undefined) => v === null || v === undefined || v.type === 'null';

/** True when the record keeps to the rule; a formula is worked out on the record's values in its table. */
export function recordKeepsRule(rule: Rule, field: FieldDef, record: FormulaRecord, table: TableDef): boolean {
  if (rule.rule === 'must_be_true') {
    const result = evaluateFormula(rule.formula, table, record);
    if (isNothing(result)) return true;
    if (result!.type === 'boolean') return result!.value;
    if (result!.type === 'integer' || result!.type === 'number' || result!.type === 'decimal') return Number(result!.value) !== 0;
    return false;
  }
  const value = record[field.ident];
  if (isNothing(value)) return true;
  const v = value!;
  if (rule.rule === 'one_of') {
    if (rule.from) return true;
    if (rule.several) {
      const allowed = new Set(rule.values.map(valueText));
      return v.type === 'text' && v.value.split('\n').every((line) => allowed.has(line));
    }
    return rule.values.some((w) => !isNothing(w) && compareForRule(v, w, field) === 0);
  }
  if (!isNothing(rule.from) && compareForRule(v, rule.from!, field) < 0) return false;
  if (!isNothing(rule.to) && compareForRule(v, rule.to!, field) > 0) return false;
  return true;
}

/** The first of the field's rules the record breaks, or null. */
export function firstBrokenRule(field: FieldDef, record: FormulaRecord, table: TableDef): Rule | null {
  const rules = Array.isArray(field.rules) ? (field.rules as Rule[]) : [];
  return rules.find((rule) => !recordKeepsRule(rule, field, record, table)) ?? null;
}
