// Carrying a value leniently into a field of another type, as the engine does when a field's type
// changes: the value it becomes, or null when it cannot come along (and is lost).
import type { FieldDef, FieldType, Value } from '../../../wire/generated/commands';
import { NULL, storedValue, valueText } from './cellValues';
import { Refusal } from './refusals';

const EXACT_DOUBLE = 2 ** 53;
const whole = /^[+-]?[0-9]+$/;
const yes = ['1', 't', 'y', 'yes', '1.0', 'true', '1.00', '1.0000'];
const no = ['0', 'f', 'n', 'no', '0.0', '0.00', 'false', '0.0000'];

/** The value as a field of `type` stores it through the page's own typing, or null. */
function typed(value: Value, type: FieldType): Value | null {
  try {
    const v = storedValue(value, { ident: 'x', display_name: 'x', field_type: type } as FieldDef);
    return v.type === 'null' ? null : v;
  } catch (failure) {
    if (failure instanceof Refusal) return null;
    throw failure;
  }
}

function fitInteger(v: Value): Value | null {
  switch (v.type) {
    case 'text': {
      const t = v.value.trim();
      return whole.test(t) ? { type: 'integer', value: Number(t) } : null;
    }
    case 'integer':
      return v;
    case 'number':
      return Number.isFinite(v.value) && Math.abs(v.value) < 9e15 && Number.isInteger(v.value) ? { type: 'integer', value: v.value } : null;
    case 'boolean':
      return { type: 'integer', value: v.value ? 1 : 0 };
    case 'decimal': {
      const [head = '', fraction = ''] = v.value.split('.');
      return /^0*$/.test(fraction) && whole.test(head.trim()) ? { type: 'integer', value: Number(head.trim()) } : null;
    }
    default:
      return null;
  }
}

function fitNumber(v: Value): Value | null {
  switch (v.type) {
    case 'integer':
      return Math.abs(Number(v.value)) <= EXACT_DOUBLE ? { type: 'number', value: Number(v.value) } : null;
    case 'number':
      return v;
    case 'boolean':
      return { type: 'number', value: v.value ? 1 : 0 };
    case 'text':
    case 'decimal': {
      const t = v.value.trim().replace(/^\+/, '');
      if (t === '' || !/^-?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$/.test(t)) return null;
      const d = Number(t);
      return Number.isFinite(d) ? { type: 'number', value: d } : null;
    }
    default:
      return null;
  }
}

function fitDecimal(v: Value, type: FieldType): Value | null {
  let written: string;
  if (v.type === 'text' || v.type === 'decimal') written = v.value.trim();
  else if (v.type === 'integer') written = String(v.value);
  else if (v.type === 'number' && Number.isFinite(v.value)) written = v.value.toFixed(type.kind === 'decimal' ? type.scale : 0);
  else return null;
  // Zeros that add no precision go, and a point left with nothing.
  if (written.includes('.')) written = written.replace(/0+$/, '').replace(/\.$/, '');
  return typed({ type: 'text', value: written }, type);
}

function fitBoolean(v: Value): Value | null {
  switch (v.type) {
    case 'integer':
    case 'number':
      return Number(v.value) === 0 ? { type: 'boolean', value: false } : Number(v.value) === 1 ? { type: 'boolean', value: true } : null;
    case 'boolean':
      return v;
    case 'text':
    case 'decimal': {
      const t = v.value.trim().toLowerCase();
      return yes.includes(t) ? { type: 'boolean', value: true } : no.includes(t) ? { type: 'boolean', value: false } : null;
    }
    default:
      return null;
  }
}

export function fitValue(value: Value, type: FieldType): Value | null {
  if (value.type === 'null') return NULL;
  switch (type.kind) {
    case 'text': {
      const text = valueText(value);
      return type.max_len !== null && type.max_len !== undefined && [...text].length > type.max_len ? null : { type: 'text', value: text };
    }
    case 'memo':
      return { type: 'text', value: valueText(value) };
    case 'integer':
      return fitInteger(value);
    case 'number':
      return fitNumber(value);
    case 'decimal':
      return fitDecimal(value, type);
    case 'boolean':
      return fitBoolean(value);
    case 'date':
      if (value.type === 'date') return value;
      if (value.type === 'timestamp') return typed({ type: 'text', value: value.value.split(/[ T]/)[0] ?? '' }, type);
      return value.type === 'text' ? typed({ type: 'text', value: value.value.trim() }, type) : null;
    case 'time':
      if (value.type === 'time') return value;
      if (value.type === 'timestamp') return typed({ type: 'text', value: value.value.split(/[ T]/)[1] ?? '' }, type);
      return value.type === 'text' ? typed({ type: 'text', value: value.value.trim() }, type) : null;
    case 'timestamp':
      if (value.type === 'timestamp') return value;
      if (value.type === 'date') return { type: 'timestamp', value: `${value.value} 00:00:00` };
      return value.type === 'text' ? typed({ type: 'text', value: value.value.trim() }, type) : null;
  }
}
