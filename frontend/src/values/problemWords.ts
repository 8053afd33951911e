// The words a typed value's problem is told in: its message key and the values the message names.
import type { FieldType } from '../wire/protocol';
import { readAmount } from './currency';
import { exampleDate } from './dates';
import { formatDecimalText, formatWhole, largestWhole, numberMarks } from './numbers';
import type { ProblemCode } from './problems';

export interface ProblemWords {
  key: string;
  params: Record<string, string | number>;
}

/**
 * The message for a problem of `typed` in a field of `type`. A point that may group thousands is told with the
 * two amounts written so that each reads one way only: the thousands with the decimal mark after them
 * ("1.234,00"), the fraction with the decimal mark in the point's place ("1,234").
 */
export function problemWords(code: ProblemCode, typed: string, type: FieldType, language: string): ProblemWords {
  if (code === 'notDate' || code === 'notTimestamp') return { key: `dates.${code}`, params: { example: exampleDate(language) } };
  const scale = type.kind === 'decimal' ? type.scale : 0;
  const params: Record<string, string | number> = { scale, max: largestWhole(language) };
  if (code === 'pointOrThousands' && type.kind === 'decimal' && type.currency) {
    const read = readAmount(typed, type.currency, language);
    if ('thousands' in read) {
      params.thousands = scale > 0 ? formatDecimalText(read.thousands, language, Math.min(scale, 2)) : formatWhole(read.thousands, language, false);
      params.fraction = read.fraction.replace('.', numberMarks(language).decimal);
    }
  }
  return { key: `grid.problem.${code}`, params };
}
