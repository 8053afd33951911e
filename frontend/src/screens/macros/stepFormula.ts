// Formulas of steps worked out on the record in front of the person: unsaved changes and the table's
// variables included, worked-out fields that read a change worked out again, and a result converted to a
// variable's type.
import type { FieldDef, FieldType, TableDef, Value } from '../../wire/protocol';
import { compileFormula, FormulaProblem, isFormulaProblem } from '../../formula';
import { fieldOfVariable } from '../../app/variableField';

/** The record a step acts on: a saved row, a draft, or none. */
export type CurrentRecord = { kind: 'row'; id: number } | { kind: 'draft'; key: string } | null;

/** What a formula is worked out on: the values as the grid shows them and the fields changed but not saved. */
export interface FormulaInputs {
  current: CurrentRecord;
  values: Record<string, Value>;
  /** The fields of a row changed and not saved; every field counts on a draft. */
  changed: ReadonlySet<string>;
  /** The table's variables with their values in this window. */
  variables: { ident: string; name: string; field_type: FieldType; value: Value }[];
}

const nothing: Value = { type: 'null' };

function withVariables(def: TableDef, variables: FormulaInputs['variables']): TableDef {
  if (variables.length === 0) return def;
  const order = def.fields.length;
  const extra: FieldDef[] = variables.map((v, i) => fieldOfVariable(v, order + i));
  return { ...def, fields: [...def.fields, ...extra] };
}

/**
 * Works a step's formula out. A formula that does not compile (or a worked-out field it reads that must be
 * worked out again and cannot be) throws its FormulaProblem.
 */
export function workOutFormula(text: string, def: TableDef, inputs: FormulaInputs): Value {
  const compiled = compileFormula(text, withVariables(def, inputs.variables), { readsWorkedOut: true });
  const record: Record<string, Value> = { ...inputs.values };
  for (const v of inputs.variables) record[v.ident] = v.value;
  const draft = inputs.current?.kind === 'draft';
  for (const ident of compiled.uses) {
    const field = def.fields.find((f) => f.ident === ident);
    if (!field || !field.calculated || field.summarises || typeof field.formula !== 'string' || field.formula === '') continue;
    let inner;
    try {
      inner = compileFormula(field.formula, { ...def, fields: def.fields.filter((f) => !f.calculated) });
    } catch (failure) {
      if (draft || inputs.changed.size > 0) throw failure;
      continue;
    }
    if (draft || inner.uses.some((u) => inputs.changed.has(u))) record[ident] = inner.run(inputs.values);
  }
  return compiled.run(record);
}

/** True when the failure is a formula reading a field the person's role does not show. */
export function readsHiddenField(failure: unknown): boolean {
  return isFormulaProblem(failure) && (failure as FormulaProblem).said?.key === 'formula.noSuchField';
}

/** A value written as text, as a message or a text field takes it. */
export function valueAsText(value: Value): string {
  switch (value.type) {
    case 'null':
      return '';
    case 'boolean':
      return value.value ? 'true' : 'false';
    default:
      return String(value.value);
  }
}

const SAFE = 9007199254740991;
const truthy = /^(true|yes|y|t|1|1\.0+)$/;
const falsy = /^(false|no|n|f|0|0\.0+)$/;

/** The decimal text with exactly `scale` digits after the point (rounded half away from zero), or null. */
export function normaliseDecimal(text: string, scale: number): string | null {
  const m = /^([+-]?)(\d*)(?:\.(\d*))?$/.exec(text.trim());
  if (!m || (m[2] === '' && (m[3] ?? '') === '')) return null;
  const negative = m[1] === '-';
  const frac = m[3] ?? '';
  let scaled = BigInt((m[2] || '0') + frac.slice(0, scale).padEnd(scale, '0'));
  if (Number(frac[scale] ?? '0') >= 5) scaled += 1n;
  const digits = scaled.toString().padStart(scale + 1, '0');
  const body = scale > 0 ? `${digits.slice(0, -scale)}.${digits.slice(-scale)}` : digits;
  return negative && scaled !== 0n ? `-${body}` : body;
}

/** A date text as a date field holds it (year, month and day that exist), or null. */
export function checkDate(text: string): string | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text.trim());
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const day = new Date(Date.UTC(y, mo - 1, d));
  return day.getUTCFullYear() === y && day.getUTCMonth() === mo - 1 && day.getUTCDate() === d ? text.trim() : null;
}

/** A time text (hours, minutes, optional seconds), or null. */
export function checkTime(text: string): string | null {
  const m = /^(\d{2}):(\d{2})(?::(\d{2}))?$/.exec(text.trim());
  if (!m || Number(m[1]) > 23 || Number(m[2]) > 59 || Number(m[3] ?? 0) > 59) return null;
  return text.trim();
}

/** The value converted to the kind of the field type, or null when it cannot be. */
export function coerceValue(value: Value, type: FieldType): Value | null {
  if (value.type === 'null') return nothing;
  const text = valueAsText(value);
  switch (type.kind) {
    case 'text':
      return typeof type.max_len === 'number' && [...text].length > type.max_len ? null : { type: 'text', value: text };
    case 'memo':
      return { type: 'text', value: text };
    case 'integer': {
      if (value.type === 'integer') return value;
      if (value.type === 'boolean') return { type: 'integer', value: value.value ? 1 : 0 };
      if (value.type === 'number') return Number.isInteger(value.value) && Math.abs(value.value) <= SAFE ? { type: 'integer', value: value.value } : null;
      if (value.type === 'decimal') {
        const m = /^([+-]?\d+)(?:\.(0*))?$/.exec(value.value.trim());
        return m && Math.abs(Number(m[1])) <= SAFE ? { type: 'integer', value: Number(m[1]) } : null;
      }
      if (value.type === 'text' && /^[+-]?\d+$/.test(text.trim()) && Math.abs(Number(text.trim())) <= SAFE)
        return { type: 'integer', value: Number(text.trim()) };
      return null;
    }
    case 'number': {
      if (value.type === 'number') return value;
      if (value.type === 'integer') return { type: 'number', value: Number(value.value) };
      if (value.type === 'boolean') return { type: 'number', value: value.value ? 1 : 0 };
      if (value.type === 'decimal' || value.type === 'text') {
        const t = text.trim();
        const n = t === '' ? NaN : Number(t);
        return Number.isFinite(n) ? { type: 'number', value: n } : null;
      }
      return null;
    }
    case 'decimal': {
      if (value.type === 'number') return Number.isFinite(value.value) ? decimalOf(value.value.toFixed(type.scale), type.scale) : null;
      if (value.type === 'decimal' || value.type === 'text' || value.type === 'integer') return decimalOf(text, type.scale);
      return null;
    }
    case 'boolean': {
      if (value.type === 'boolean') return value;
      if (value.type === 'integer' || value.type === 'number') {
        const n = Number(value.value);
        return n === 0 ? { type: 'boolean', value: false } : n === 1 ? { type: 'boolean', value: true } : null;
      }
      if (value.type === 'text' || value.type === 'decimal') {
        const t = text.trim().toLowerCase();
        return truthy.test(t) ? { type: 'boolean', value: true } : falsy.test(t) ? { type: 'boolean', value: false } : null;
      }
      return null;
    }
    case 'date': {
      const day = value.type === 'timestamp' ? text.slice(0, 10) : text;
      const d = value.type === 'date' || value.type === 'text' || value.type === 'timestamp' ? checkDate(day) : null;
      return d === null ? null : { type: 'date', value: d };
    }
    case 'time': {
      const d = value.type === 'time' || value.type === 'text' ? checkTime(text) : null;
      return d === null ? null : { type: 'time', value: d };
    }
    case 'timestamp': {
      if (value.type === 'timestamp') return value;
      if (value.type === 'date') return { type: 'timestamp', value: `${value.value} 00:00:00` };
      const t = text.trim();
      return value.type === 'text' && /^\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}(:\d{2})?$/.test(t) && checkDate(t.slice(0, 10))
        ? { type: 'timestamp', value: t.replace('T', ' ') }
        : null;
    }
  }
}

function decimalOf(text: string, scale: number): Value | null {
  const d = normaliseDecimal(text, scale);
  return d === null ? null : { type: 'decimal', value: d };
}
