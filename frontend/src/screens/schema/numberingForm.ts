// The numbering editor's form: a counting field's counter as typed, and what `set_field_default` sends for it.
import type { FieldDef, FieldType } from '../../wire/protocol';

/** The counter as the editor's boxes hold it. */
export interface CounterForm {
  start: string;
  step: string;
  letters: string;
  digits: string;
}

/** The counter as it is sent; the engine keeps the next number itself. */
export interface Counts {
  start: number;
  step: number;
  letters: string;
  digits: number;
}

export const mostStart = 999_999_999_999;
export const mostStep = 1_000_000;
/** More zeros in front than the longest whole number has digits would only pad with zeros. */
export const mostDigits = 18;

/** Letters and zeros in front are only written into a text field. */
export function countsAsText(type: FieldType): boolean {
  return type.kind === 'text';
}

/** A field can count when it holds text or whole numbers and is not worked out. */
export function mayCount(field: Pick<FieldDef, 'field_type' | 'calculated' | 'summarises'>): boolean {
  return !field.calculated && !field.summarises && (field.field_type.kind === 'text' || field.field_type.kind === 'integer');
}

/** The boxes filled from a field's counter; a field without one starts at 1, counting up by 1. */
export function counterForm(counts: unknown): CounterForm {
  const c = (counts ?? {}) as Partial<Record<keyof Counts, unknown>>;
  const whole = (v: unknown, fallback: string) => (typeof v === 'number' && Number.isSafeInteger(v) ? String(v) : fallback);
  return {
    start: whole(c.start, '1'),
    step: whole(c.step, '1'),
    letters: typeof c.letters === 'string' ? c.letters : '',
    digits: typeof c.digits === 'number' && c.digits > 0 ? String(c.digits) : '',
  };
}

/** A whole number typed in a box, within the bounds; null when it is not one. */
function wholeIn(text: string, least: number, most: number): number | null {
  const raw = text.trim();
  if (!/^\d+$/.test(raw)) return null;
  const n = Number(raw);
  return n >= least && n <= most ? n : null;
}

/**
 * The counter to send, or the message key of the first box that does not read. Letters and zeros in
 * front are left out of a field that is not text, as its boxes are not shown there.
 */
export function readCounter(form: CounterForm, type: FieldType): { counts: Counts } | { problem: string } {
  const start = wholeIn(form.start, 0, mostStart);
  if (start === null) return { problem: 'engine.counter.start' };
  const step = wholeIn(form.step, 1, mostStep);
  if (step === null) return { problem: 'engine.counter.step' };
  if (!countsAsText(type)) return { counts: { start, step, letters: '', digits: 0 } };
  const digits = form.digits.trim() === '' ? 0 : wholeIn(form.digits, 0, mostDigits);
  if (digits === null) return { problem: 'numbering.digitsRange' };
  return { counts: { start, step, letters: form.letters, digits } };
}
