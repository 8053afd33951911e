// Reading what a person typed into a value of a field's kind, and judging text still being typed.
import type { FieldType, Value } from '../wire/protocol';
import { dateShape, type DateShapeSetting } from './dateShape.svelte';
import { readAmount } from './currency';
import { dropGroupMarks, pointForm, stripGroupMarks, typingPointForm } from './numbers';
import { plainYesNo, type ProblemCode, type YesNo } from './problems';
import { mayBeDateWords, readDate, readTimestamp } from './typedDates';
import { mayBeHalvesOfDay, readClockTime } from './typedTimes';
import { regionOf, type Locales } from './locale';
import { wholeFromTyped, wholeInRange } from './whole';

export type Typed = { value: Value } | { problem: ProblemCode };

function placesOf(decimal: string): number {
  const point = decimal.indexOf('.');
  return point < 0 ? 0 : decimal.length - point - 1;
}

const yesTexts = ['true', 'yes', 'y', '1'];
const noTexts = ['false', 'no', 'n', '0'];

/**
 * The language's own words for yes and no, each with its first letter as "y" and "n" are in English ("j" for "Ja",
 * "o" for "Oui"), unless that letter would be read as the other answer.
 */
function ownWords(words: YesNo): [string[], string[]] {
  const yes = words.yes.trim().toLowerCase();
  const no = words.no.trim().toLowerCase();
  const yesLetter = [...yes][0] ?? '';
  const noLetter = [...no][0] ?? '';
  const apart = yesLetter !== noLetter;
  const letter = (own: string, other: string[]) => (apart && own !== '' && !other.includes(own) ? [own] : []);
  return [
    [yes, ...letter(yesLetter, noTexts)],
    [no, ...letter(noLetter, yesTexts)],
  ];
}

/** A typed text read as a value of the field's kind, or the problem that keeps it from being one: numbers, amounts and times each in their region's locale. */
export function readTyped(text: string, type: FieldType, locales: Locales, words: YesNo = plainYesNo, setting: DateShapeSetting = dateShape.setting): Typed {
  const { numbers, money, times } = regionOf(locales);
  const n = text.trim();
  if (n === '') return { value: { type: 'null' } };
  switch (type.kind) {
    case 'text':
    case 'memo':
      return { value: { type: 'text', value: text } };
    case 'integer': {
      const o = dropGroupMarks(n, numbers, true);
      if (!/^[+-]?\d+$/.test(o)) return { problem: 'notWhole' };
      if (!wholeInRange(o)) return { problem: 'tooBigWhole' };
      return { value: { type: 'integer', value: wholeFromTyped(o) } };
    }
    case 'number': {
      const o = pointForm(n, numbers);
      if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(o)) return { problem: 'notNumber' };
      const v = Number(o);
      return Number.isFinite(v) ? { value: { type: 'number', value: v } } : { problem: 'notNumber' };
    }
    case 'decimal': {
      if (type.currency) {
        const read = readAmount(n, type.currency, money);
        if ('problem' in read) return { problem: read.problem };
        if (placesOf(read.amount) > type.scale) return { problem: 'tooManyPlaces' };
        return { value: { type: 'decimal', value: read.amount } };
      }
      const o = pointForm(n, numbers);
      if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(o)) return { problem: 'notDecimal' };
      if (placesOf(o) > type.scale) return { problem: 'tooManyPlaces' };
      return { value: { type: 'decimal', value: o } };
    }
    case 'boolean': {
      const lower = n.toLowerCase();
      const [yes, no] = ownWords(words);
      if (yesTexts.includes(lower) || yes.includes(lower)) return { value: { type: 'boolean', value: true } };
      if (noTexts.includes(lower) || no.includes(lower)) return { value: { type: 'boolean', value: false } };
      return { problem: 'notYesNo' };
    }
    case 'date': {
      const d = readDate(n, times, setting);
      return d ? { value: { type: 'date', value: d } } : { problem: 'notDate' };
    }
    case 'time': {
      const time = readClockTime(n, times);
      return time ? { value: { type: 'time', value: time } } : { problem: 'notTime' };
    }
    case 'timestamp': {
      const ts = readTimestamp(n, times, setting);
      return ts ? { value: { type: 'timestamp', value: ts } } : { problem: 'notTimestamp' };
    }
  }
}

const currencyLeftovers = /^[\d\s.,'’()+\-\u00a0\u202f$€£¥]*$/u;

/** The problem of a text still being typed, or null while it can still become a value. */
export function typingProblem(text: string, type: FieldType, locales: Locales, words: YesNo = plainYesNo): ProblemCode | null {
  const { numbers, times } = regionOf(locales);
  const n = text.trim();
  if (n === '') return null;
  switch (type.kind) {
    case 'text':
    case 'memo':
      return null;
    case 'integer': {
      const o = stripGroupMarks(n, numbers);
      if (!/^[+-]?\d*$/.test(o)) return 'notWhole';
      return /\d/.test(o) && !wholeInRange(o) ? 'tooBigWhole' : null;
    }
    case 'number': {
      const o = typingPointForm(n, numbers);
      return /^[+-]?\d*\.?\d*([eE][+-]?\d*)?$/.test(o) ? null : 'notNumber';
    }
    case 'decimal': {
      if (type.currency) {
        const symbol = type.currency.symbol.trim();
        const o = symbol ? n.split(symbol).join('') : n;
        return currencyLeftovers.test(o) ? null : 'notDecimal';
      }
      const o = typingPointForm(n, numbers);
      const m = /^[+-]?\d*(\.(\d*))?$/.exec(o);
      if (!m) return 'notDecimal';
      return (m[2] ?? '').length > type.scale ? 'tooManyPlaces' : null;
    }
    case 'boolean': {
      const lower = n.toLowerCase();
      const all = ['true', 'yes', 'false', 'no', '1', '0', words.yes.trim().toLowerCase(), words.no.trim().toLowerCase()];
      return all.some((w) => w.startsWith(lower)) ? null : 'notYesNo';
    }
    // A month's name, a half of the day's word and the region's own marks are letters still being typed.
    case 'date':
      return /^[\p{L}\d\s.,/'-]*$/u.test(n) && mayBeDateWords(n, times) ? null : 'notDate';
    case 'time':
      return /^[\p{L}\s.]*\d{0,2}(:\d{0,2}(:\d{0,2})?)?[\p{L}\s.]*$/u.test(n) && mayBeHalvesOfDay(n, times) ? null : 'notTime';
    case 'timestamp':
      return /^[\p{L}\d\s.,/'-]*([ T]+[\d:]*[\p{L}\s.]*)?$/u.test(n) && mayBeDateWords(n, times) ? null : 'notTimestamp';
  }
}
