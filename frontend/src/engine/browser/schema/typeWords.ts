// What a field type holds, in the words the host's messages use.
import type { FieldType } from '../../../wire/generated/commands';

/** The kind of values of a type, in the plural, as a message names it. */
export function typePlural(type: FieldType): string {
  switch (type.kind) {
    case 'text':
      if (type.max_len == null) return 'text';
      return type.max_len === 1 ? 'text of up to 1 character' : `text of up to ${type.max_len} characters`;
    case 'memo':
      return 'long text';
    case 'integer':
      return 'whole numbers';
    case 'number':
      return 'numbers';
    case 'decimal':
      return type.scale === 1 ? 'exact amounts with 1 decimal place' : `exact amounts with ${type.scale} decimal places`;
    case 'boolean':
      return 'true or false';
    case 'date':
      return 'dates';
    case 'time':
      return 'times';
    case 'timestamp':
      return 'dates and times';
  }
}

/** The shorter words a rule's refusal names what its formula works out to with. */
export function typeWords(type: FieldType): string {
  const words: Record<FieldType['kind'], string> = {
    text: 'text',
    memo: 'long text',
    integer: 'whole numbers',
    number: 'numbers',
    decimal: 'amounts',
    boolean: 'yes or no',
    date: 'a date',
    time: 'a time',
    timestamp: 'a date and time',
  };
  return words[type.kind];
}
