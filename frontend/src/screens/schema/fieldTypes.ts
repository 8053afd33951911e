// The working form of a field's type that the type picker edits, its conversions to and from the
// engine's FieldType and Shown, and the wording of a type in lists and messages.
import type { Currency, FieldDef, FieldType, Shown } from '../../wire/protocol';
import { localCurrency } from '../../values/currency';

export type FieldKind = FieldType['kind'];
export type PickerChoice = FieldKind | 'currency' | 'calculated' | 'variable';

export interface WorkingType {
  kind: FieldKind;
  scale: number;
  maxLen: number | null;
  currency: Currency | null;
  shown: Shown;
}

export const plainKinds: FieldKind[] = ['text', 'memo', 'integer', 'decimal', 'number', 'boolean', 'date', 'time', 'timestamp'];
const variableKinds = new Set<FieldKind>(['text', 'integer', 'decimal', 'number', 'boolean', 'date', 'time']);

/** The kinds the picker offers, in order; currency sits right after decimal. */
export function pickerChoices(offerCalculated: boolean, offerVariable: boolean): PickerChoice[] {
  const list: PickerChoice[] = ['text', 'memo', 'integer', 'decimal', 'currency', 'number', 'boolean', 'date', 'time', 'timestamp'];
  if (offerCalculated) list.push('calculated');
  if (offerVariable) list.push('variable');
  return list;
}

export function newWorkingType(): WorkingType {
  return { kind: 'text', scale: 4, maxLen: null, currency: null, shown: {} };
}

export interface PickerState {
  type: WorkingType;
  variable: boolean;
  calculated: boolean;
}

/** What choosing an entry of the picker does to its state; a new currency takes the given look. */
export function choose(state: PickerState, choice: PickerChoice, offerVariable: boolean, currency: Currency = localCurrency('en')): PickerState {
  const type = { ...state.type };
  if (choice === 'variable') {
    if (!variableKinds.has(type.kind)) {
      type.kind = 'text';
      type.currency = null;
    }
    return { type, variable: true, calculated: false };
  }
  const variable = offerVariable ? false : state.variable;
  if (choice === 'calculated') return { type, variable, calculated: true };
  if (choice === 'currency') {
    if (!(type.kind === 'decimal' && type.currency)) {
      type.scale = type.kind === 'decimal' ? type.scale : 4;
      type.kind = 'decimal';
      type.currency = { ...currency };
    }
    return { type, variable, calculated: false };
  }
  if (choice === 'decimal' && type.kind !== 'decimal') type.scale = 4;
  type.kind = choice;
  type.currency = null;
  return { type, variable, calculated: false };
}

/** Sets the places a currency shows: clamped to 0..4, and the scale raised to hold them. */
export function setCurrencyPlaces(type: WorkingType, places: number): WorkingType {
  if (!type.currency) return type;
  const p = Math.min(4, Math.max(0, Math.trunc(Number.isFinite(places) ? places : 0)));
  return { ...type, currency: { ...type.currency, places: p }, scale: Math.max(type.scale, p) };
}

export function toFieldType(type: WorkingType): FieldType {
  if (type.kind === 'text') return { kind: 'text', max_len: type.maxLen !== null && type.maxLen > 0 ? type.maxLen : null };
  if (type.kind === 'decimal') return { kind: 'decimal', scale: type.scale, currency: type.currency ?? null };
  return { kind: type.kind } as FieldType;
}

export function fromFieldType(fieldType: FieldType, shown: Shown | null | undefined = {}): WorkingType {
  return {
    kind: fieldType.kind,
    scale: fieldType.kind === 'decimal' ? fieldType.scale : 4,
    maxLen: fieldType.kind === 'text' ? (fieldType.max_len ?? null) : null,
    currency: fieldType.kind === 'decimal' ? (fieldType.currency ?? null) : null,
    shown: { ...(shown ?? {}) },
  };
}

/** Two types are the same when their JSON forms are equal, a missing currency counting as null. */
export function sameType(a: FieldType, b: FieldType): boolean {
  const norm = (t: FieldType) => (t.kind === 'decimal' ? { ...t, currency: t.currency ?? null } : t.kind === 'text' ? { ...t, max_len: t.max_len ?? null } : t);
  return JSON.stringify(norm(a)) === JSON.stringify(norm(b));
}

/** The look as it is sent: only what differs from the default and suits the type. */
export function normaliseShown(shown: Shown | null | undefined, type: FieldType): Shown {
  const out: Shown = {};
  const plainNumber = type.kind === 'integer' || type.kind === 'number' || (type.kind === 'decimal' && !type.currency);
  if (shown?.separator === false && plainNumber) out.separator = false;
  if ((shown?.date === 'year' || shown?.date === 'month_year') && type.kind === 'date') out.date = shown.date;
  return out;
}

export function isDefaultLook(shown: Shown | null | undefined): boolean {
  return (shown?.separator ?? true) === true && (shown?.date ?? 'day') === 'day';
}

export function sameLook(a: Shown | null | undefined, b: Shown | null | undefined): boolean {
  if (isDefaultLook(a) && isDefaultLook(b)) return true;
  return (a?.separator ?? true) === (b?.separator ?? true) && (a?.date ?? 'day') === (b?.date ?? 'day');
}

export type Translate = (key: string, params?: Record<string, string | number>) => string;

/** The words for what a field holds. */
export function typeWords(t: Translate, fieldType: FieldType, calculated = false): string {
  let words: string;
  if (fieldType.kind === 'text') words = fieldType.max_len ? t('type.textLimited', { limit: fieldType.max_len }) : t('type.text');
  else if (fieldType.kind === 'decimal')
    words = fieldType.currency ? t('type.currencyOf', { symbol: fieldType.currency.symbol }) : t('type.decimalPlaces', { places: fieldType.scale });
  else words = t(`type.${fieldType.kind}`);
  return calculated ? t('type.calculatedOf', { type: words }) : words;
}

export function fieldWords(t: Translate, field: FieldDef): string {
  return typeWords(t, field.field_type, Boolean(field.calculated));
}

/** The key of the picker's help line. */
export function helpKey(type: WorkingType, variable: boolean, calculated: boolean): string {
  if (variable) return 'type.help.variable';
  if (calculated) return 'type.help.calculated';
  return type.kind === 'decimal' && type.currency ? 'type.help.currency' : `type.help.${type.kind}`;
}

/**
 * Removes a leading "Name =" from a formula when the name is the field's own (display name or
 * ident, ignoring case), so a must-be-true rule can become the field's calculation.
 */
export function stripOwnName(formula: string, field: Pick<FieldDef, 'ident' | 'display_name'>): string {
  const m = /^\s*(\[((?:[^\]]|\]\])*)\]|[\p{L}_][\p{L}\p{N}_$]*)\s*=(?![=>])/u.exec(formula);
  if (!m) return formula;
  const name = m[2] !== undefined ? m[2].replaceAll(']]', ']') : (m[1] ?? '');
  const own = [field.display_name, field.ident].some((n) => n.toLowerCase() === name.toLowerCase());
  return own ? formula.slice(m[0].length).trimStart() : formula;
}

/** Symbols the currency box suggests. */
export const currencySymbols = ['$', '€', '£', '¥', 'CHF', 'kr', 'zł', '₹', 'R$', 'A$', 'C$'];

/** The currency look with one part changed; the symbol is cut to 8 characters. */
export function setCurrency(type: WorkingType, change: Partial<Currency>): WorkingType {
  if (!type.currency) return type;
  const next = { ...type.currency, ...change };
  next.symbol = [...next.symbol].slice(0, 8).join('');
  return { ...type, currency: next };
}
