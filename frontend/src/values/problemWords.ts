// The words a typed value's problem is told in: its message key and the values the message names.
import type { FieldType } from '../wire/protocol';
import { readAmount } from './currency';
import { exampleDate, hourMinute, utcDay } from './dates';
import { formatDecimalText, formatNumber, formatWhole, largestWhole, numberMarks } from './numbers';
import type { ProblemCode } from './problems';
import { regionOf, type Locales } from './locale';

export interface ProblemWords {
  key: string;
  params: Record<string, string | number>;
}

/** Half past two in the afternoon as the region writes a time, for a message's example. */
export function exampleTime(language: string): string {
  return hourMinute(language, utcDay(2000, 1, 1, 14, 30));
}

/** The example a problem's message gives of what reads, in the region's own marks and clock. */
function example(code: ProblemCode, numbers: string, times: string): string | null {
  if (code === 'notDecimal') return formatDecimalText('12.50', numbers, 2, false);
  if (code === 'notNumber') return formatNumber(3.5, numbers);
  if (code === 'notTime') return exampleTime(times);
  return null;
}

/**
 * The message for a problem of `typed` in a field of `type`. A point that may group thousands is told with the
 * two amounts written so that each reads one way only: the thousands with the decimal mark after them
 * ("1.234,00"), the fraction with the decimal mark in the point's place ("1,234").
 */
export function problemWords(code: ProblemCode, typed: string, type: FieldType, locales: Locales): ProblemWords {
  const { numbers, money, times } = regionOf(locales);
  if (code === 'notDate' || code === 'notTimestamp') return { key: `dates.${code}`, params: { example: exampleDate(times), time: exampleTime(times) } };
  const scale = type.kind === 'decimal' ? type.scale : 0;
  const params: Record<string, string | number> = { scale, max: largestWhole(numbers) };
  const shown = example(code, numbers, times);
  if (shown !== null) params.example = shown;
  if (code === 'pointOrThousands' && type.kind === 'decimal' && type.currency) {
    const read = readAmount(typed, type.currency, money);
    if ('thousands' in read) {
      params.thousands = scale > 0 ? formatDecimalText(read.thousands, money, Math.min(scale, 2)) : formatWhole(read.thousands, money, false);
      params.fraction = read.fraction.replace('.', numberMarks(money).decimal);
    }
  }
  return { key: `grid.problem.${code}`, params };
}
