// The checks a record passes before it is written: its values typed, required fields filled, the
// fields' rules and uniqueness kept.
import type { FieldDef, Rule, Said, TableDef, Value } from '../../../wire/generated/commands';
import { evaluateFormula } from '../../../formula';
import { compareValues, NULL, sameValue, storedValue, uniqueKey, valueText } from '../value/cellValues';
import { conflict, invalid, noSuchField, Refusal, refuse, said, withList } from '../value/refusals';
import { checkStrictValue } from '../value/strictValue';
import { byBytes } from '../value/textOrder';
import type { StoredRow } from '../ground/state';
import { ruleRefusesHidden, type RuleOverHidden } from './rulesInSight';

function orList(words: string[]): string {
  if (words.length === 0) return 'nothing';
  return words.reduce((out, w, i) => (i === 0 ? w : out + (i + 1 === words.length ? ' or ' : ', ') + w), '');
}

export function ruleWording(rule: Rule, field: FieldDef): string {
  const f = field.display_name;
  if (rule.rule === 'between') {
    if (!rule.from && !rule.to) return `'${f}' has no range`;
    if (!rule.from) return `'${f}' cannot be more than ${valueText(rule.to!)}`;
    if (!rule.to) return `'${f}' cannot be less than ${valueText(rule.from)}`;
    return `'${f}' has to be between ${valueText(rule.from)} and ${valueText(rule.to)}`;
  }
  if (rule.rule === 'must_be_true') return `'${f}' has to satisfy ${rule.formula}`;
  if (rule.from) return `'${f}' takes its values from a list kept in a table`;
  const words = orList(rule.values.map(valueText));
  return rule.several ? `Each line of '${f}' has to be one of ${words}` : `'${f}' has to be one of ${words}`;
}

export function ruleSaid(rule: Rule, field: FieldDef): Said {
  const f = field.display_name;
  if (rule.rule === 'between') {
    if (!rule.from && !rule.to) return said('rule.noRange', { field: f });
    if (!rule.from) return said('rule.atMost', { field: f, high: valueText(rule.to!) });
    if (!rule.to) return said('rule.atLeast', { field: f, low: valueText(rule.from) });
    return said('rule.between', { field: f, low: valueText(rule.from), high: valueText(rule.to) });
  }
  if (rule.rule === 'must_be_true') return said('rule.mustBeTrue', { field: f, formula: rule.formula });
  return withList(said(rule.several && !rule.from ? 'rule.severalOf' : 'rule.oneOf', { field: f }), 'values', rule.values.map(valueText));
}

export function ruleHolds(rule: Rule, value: Value, def: TableDef, record: Record<string, Value>): boolean {
  if (rule.rule === 'must_be_true') {
    const v = evaluateFormula(rule.formula, def, record);
    return v === null || v.type === 'null' || (v.type === 'boolean' && v.value);
  }
  if (value.type === 'null') return true;
  if (rule.rule === 'between') {
    if (rule.from && compareValues(value, rule.from) < 0) return false;
    if (rule.to && compareValues(value, rule.to) > 0) return false;
    return true;
  }
  if (rule.from) return true;
  if (rule.several)
    return valueText(value)
      .split('\n')
      .every((line) => rule.values.some((v) => valueText(v) === line));
  return rule.values.some((v) => sameValue(v, value));
}

/** Sent values typed for their fields; system columns, unknown and calculated fields are refused. As
 * the host reads them: every field sent is asked whether the role holds it read-only before any
 * value is typed, and the values are taken in the byte order of their fields' idents. */
export function typedValues(def: TableDef, values: Record<string, Value>, readOnly: Set<string>): Record<string, Value> {
  const keys = Object.keys(values).sort(byBytes);
  const held = keys.find((key) => readOnly.has(key));
  if (held !== undefined) {
    const name = def.fields.find((f) => f.ident === held)?.display_name ?? held;
    refuse(invalid(`'${name}' can be read here but not changed — your role holds it read-only`, said('sight.readOnlyField', { field: name })));
  }
  const out: Record<string, Value> = {};
  for (const key of keys) {
    const value = values[key]!;
    if (key.startsWith('_')) {
      refuse(invalid(`'${key}' is maintained by the database and cannot be set`, said('data.systemField', { field: key })));
    }
    const field = def.fields.find((f) => f.ident === key);
    if (!field) refuse(noSuchField(key, def.ident));
    if (field.calculated) {
      refuse(
        invalid(
          `'${field.display_name}' is worked out from other fields, so it cannot be typed into. Change the fields it reads instead.`,
          said('data.formulaField', { field: field.display_name }),
        ),
      );
    }
    // The host binds a record's values strictly: each value's own kind has to be the field's.
    checkStrictValue(value, field.field_type, field.display_name);
    out[key] = storedValue(value, field);
  }
  return out;
}

/** A clash on a unique value that involves only a field or records the person's role keeps from them. */
export class ClashOutOfSight extends Refusal {}

/**
 * Required fields, rules and uniqueness of one record among the table's others; a rule among
 * `heldBack`, which reads a field the person's role hides, refuses without its field or formula, and a
 * clash names a field among `hidden`, which the role hides, only where it has no other field to name.
 * Given `seen`, the records the role lets the person see, a clash over a hidden field or with records
 * only outside `seen` is refused as `ClashOutOfSight` instead, naming no field, record or value.
 */
export function checkRecord(
  def: TableDef,
  record: Record<string, Value>,
  id: number,
  rows: StoredRow[],
  heldBack: readonly RuleOverHidden[] = [],
  hidden: ReadonlySet<string> = new Set(),
  seen: ((row: StoredRow) => boolean) | null = null,
): void {
  for (const field of def.fields) {
    if (field.calculated) continue;
    const value = record[field.ident] ?? NULL;
    if (field.required && value.type === 'null') {
      refuse(invalid(`'${field.display_name}' has to have a value`, said('rule.required', { field: field.display_name })));
    }
    field.rules.forEach((rule, position) => {
      if (ruleHolds(rule, value, def, record)) return;
      if (heldBack.some((h) => h.field === field.ident && h.position === position)) ruleRefusesHidden(def);
      refuse(invalid(ruleWording(rule, field) + '.', ruleSaid(rule, field)));
    });
  }
  const groups: string[][] = [...def.fields.filter((f) => f.unique).map((f) => [f.ident]), ...def.unique_together];
  for (const group of groups) {
    const values = group.map((g) => record[g] ?? NULL);
    if (values.some((v) => v.type === 'null')) continue;
    const key = values.map((v) => uniqueKey(v)).join('\u0000');
    const clashing = rows.filter((r) => r.id !== id && group.map((g) => uniqueKey(r.values[g] ?? NULL)).join('\u0000') === key);
    if (clashing.length === 0) continue;
    if (seen !== null && (group.some((g) => hidden.has(g)) || !clashing.some(seen))) {
      const table = def.display_name;
      throw new ClashOutOfSight(
        conflict(
          `this record repeats a value that has to be unique in '${table}' among records or fields your role does not show`,
          said('sight.uniqueHidden', { table }),
        ),
      );
    }
    const shown = group.filter((g) => !hidden.has(g));
    const names = (shown.length > 0 ? shown : group).map((g) => (hidden.has(g) ? g : (def.fields.find((f) => f.ident === g)?.display_name ?? g)));
    const joined = names.length > 1 ? names.slice(0, -1).join(', ') + ' and ' + names[names.length - 1] : names[0];
    refuse(
      conflict(
        `another record in '${def.display_name}' already has that ${joined}`,
        withList(said('unique.clash', { table: def.display_name }), 'fields', names),
      ),
    );
  }
}
