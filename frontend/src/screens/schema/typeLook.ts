// How a field's values are shown, as the type picker and the look box offer it: which settings
// suit the type, and an example of each look (2026 in the field's number kind, or today's date).
import type { FieldType, Shown, Value } from '../../wire/protocol';
import type { Locales } from '../../values/locale';
import { localDateText } from '../../values/dates';
import { showValue } from '../../values/show';
import type { WorkingType } from './fieldTypes';

/** The thousands separator suits whole numbers, numbers and plain decimals. */
export function takesSeparator(type: FieldType): boolean {
  return type.kind === 'integer' || type.kind === 'number' || (type.kind === 'decimal' && !type.currency);
}

export function takesDateShows(type: FieldType): boolean {
  return type.kind === 'date';
}

/** Whether values of the type have a look to choose. */
export function hasLook(type: FieldType): boolean {
  return takesSeparator(type) || takesDateShows(type);
}

/** The look is offered for a field that is not a variable, and worked-out fields only where the caller shows them. */
export function offersLook(variable: boolean, calculated: boolean, showsWorkedOut: boolean): boolean {
  return !variable && (!calculated || showsWorkedOut);
}

function exampleValue(type: FieldType, today: Date): Value | null {
  if (type.kind === 'integer') return { type: 'integer', value: 2026 };
  if (type.kind === 'number') return { type: 'number', value: 2026 };
  if (type.kind === 'decimal') return { type: 'decimal', value: '2026' };
  if (type.kind === 'date') return { type: 'date', value: localDateText(today) };
  return null;
}

/** An example of a value of the type in the look, or null when the type has no look to show. */
export function lookExample(type: FieldType, shown: Shown, language: Locales, today: Date = new Date()): string | null {
  if (!hasLook(type)) return null;
  const value = exampleValue(type, today);
  return value ? showValue(value, language, undefined, type, shown).text : null;
}

/** The working type with one look setting changed. */
export function withLook(type: WorkingType, change: Partial<Shown>): WorkingType {
  return { ...type, shown: { ...type.shown, ...change } };
}
