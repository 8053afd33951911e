// The field shapes the built-in templates are written in, so each template reads as a list of names.
import type { TemplateField } from '../template';

/** A text field, 80 characters unless another length is given. */
export const text = (name: string, max_len = 80, more: Partial<TemplateField> = {}): TemplateField => ({ name, type: { kind: 'text', max_len }, ...more });
/** A text field that must be filled in. */
export const needed = (name: string, max_len = 80): TemplateField => text(name, max_len, { required: true });
/** A text field that identifies the record: required and unique. */
export const textKey = (name: string, max_len: number): TemplateField => text(name, max_len, { required: true, unique: true });
export const memo = (name: string): TemplateField => ({ name, type: { kind: 'memo' } });
export const integer = (name: string, more: Partial<TemplateField> = {}): TemplateField => ({ name, type: { kind: 'integer' }, ...more });
/** A number key: an integer that is required and unique. */
export const numberKey = (name: string): TemplateField => integer(name, { required: true, unique: true });
/** A link to a number key: an integer that is required. */
export const link = (name: string): TemplateField => integer(name, { required: true });
export const number = (name: string): TemplateField => ({ name, type: { kind: 'number' } });
/** An amount: a decimal of scale 4 without a currency. */
export const amount = (name: string, required = false): TemplateField => ({
  name,
  type: { kind: 'decimal', scale: 4, currency: null },
  ...(required ? { required: true } : {}),
});
/** A date, started on the day the record is made when asked. */
export const date = (name: string, today = false): TemplateField => ({ name, type: { kind: 'date' }, ...(today ? { starts: { default: 'today' } } : {}) });
/** A yes-or-no field that starts with a value. */
export const yes = (name: string, starts: boolean): TemplateField => ({
  name,
  type: { kind: 'boolean' },
  starts: { default: 'value', value: { type: 'boolean', value: starts } },
});
/** A choice: a text field of 40 holding one of the values. */
export const choice = (name: string, ...oneOf: string[]): TemplateField => text(name, 40, { oneOf });
/** A worked-out field: text without a maximum, never required or unique. */
export const worked = (name: string, formula: string): TemplateField => ({ name, type: { kind: 'text', max_len: null }, formula });

/** The common payment methods, shared by three templates. */
export const methods = ['Cash', 'Card', 'Bank transfer', 'Cheque'];
