// Dates and timestamps as a person types or pastes them, beyond the chosen shape: the forms that mean one day
// whatever the region (a year first, day.month.year with points) and the medium form the page itself shows
// ("29. Feb. 2024", "Feb 29, 2024", "2024年2月29日"), so that what the page writes it reads back.
import { dateShape, type DateShapeSetting } from './dateShape.svelte';
import { daysInMonth, readTypedDate } from './dates';
import { clockTimeAtEnd, mayBeHalfOfDay, plainWord, readClockTime } from './typedTimes';

interface MediumForm {
  /** Each month's names, written and standing alone, short and long, in the region's words and in English. */
  months: Map<string, number>;
  /** Words the region writes between the parts of a date or a date and time ("de", "年"), never a month. */
  fillers: Set<string>;
  /** The order of the parts where the region writes the month as a number, else null. */
  numericOrder: ('y' | 'm' | 'd')[] | null;
}

const forms = new Map<string, MediumForm>();

function mediumForm(language: string): MediumForm {
  const known = forms.get(language);
  if (known) return known;
  const form: MediumForm = { months: new Map(), fillers: new Set(), numericOrder: null };
  const add = (lang: string) => {
    for (const options of [{ month: 'short' }, { month: 'long' }, { day: 'numeric', month: 'short' }, { day: 'numeric', month: 'long' }] as const) {
      const f = new Intl.DateTimeFormat(lang, { ...options, timeZone: 'UTC' });
      for (let month = 1; month <= 12; month++) {
        const name = f.formatToParts(new Date(Date.UTC(2024, month - 1, 15))).find((p) => p.type === 'month')?.value ?? '';
        if (/\p{L}/u.test(name) && !form.months.has(plainWord(name))) form.months.set(plainWord(name), month);
      }
    }
  };
  try {
    add(language);
    add('en');
    const moment = new Date(Date.UTC(2024, 1, 29, 14, 30));
    const date = { year: 'numeric', month: 'short', day: 'numeric' } as const;
    for (const options of [date, { ...date, hour: '2-digit', minute: '2-digit' }] as const) {
      const parts = new Intl.DateTimeFormat(language, { ...options, timeZone: 'UTC' }).formatToParts(moment);
      for (const p of parts) {
        if (p.type === 'literal') for (const word of p.value.match(/\p{L}+/gu) ?? []) form.fillers.add(plainWord(word));
      }
      if (options === date && parts.some((p) => p.type === 'month' && /^\d+$/.test(p.value))) {
        form.numericOrder = parts.flatMap((p) =>
          p.type === 'year' ? ['y' as const] : p.type === 'month' ? ['m' as const] : p.type === 'day' ? ['d' as const] : [],
        );
      }
    }
  } catch {
    // The numeric forms alone.
  }
  forms.set(language, form);
  return form;
}

function isoDay(year: number, month: number, day: number): string | null {
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  return `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

/** A date of numbers alone that means one day in every region: a year first ("2024/2/29"), or "29.2.2024". */
function readPlainDay(text: string): string | null {
  const first = /^(\d{4})([-/.])(\d{1,2})\2(\d{1,2})$/.exec(text);
  if (first) return isoDay(Number(first[1]), Number(first[3]), Number(first[4]));
  const dotted = /^(\d{1,2})\.(\d{1,2})\.(\d{4})$/.exec(text);
  return dotted ? isoDay(Number(dotted[3]), Number(dotted[2]), Number(dotted[1])) : null;
}

/** A date in the region's medium form: a month's name with a day and a year, or the region's own numbered form. */
function readMediumDay(text: string, language: string): string | null {
  const form = mediumForm(language);
  if (/[^\p{L}\d\s.,/\-'\u00a0\u202f]/u.test(text)) return null;
  let month: number | null = null;
  for (const word of text.match(/\p{L}+\.?/gu) ?? []) {
    const plain = plainWord(word);
    const named = form.months.get(plain);
    if (named !== undefined && month === null) month = named;
    else if (!form.fillers.has(plain)) return null;
  }
  const numbers = text.match(/\d+/g) ?? [];
  if (month !== null) {
    if (numbers.length !== 2) return null;
    const year = numbers.find((n) => n.length === 4);
    const day = numbers.find((n) => n.length <= 2);
    return year && day ? isoDay(Number(year), month, Number(day)) : null;
  }
  if (!form.numericOrder || numbers.length !== 3 || !/\p{L}/u.test(text)) return null;
  const got = { y: 0, m: 0, d: 0 };
  form.numericOrder.forEach((part, i) => (got[part] = Number(numbers[i])));
  return numbers[form.numericOrder.indexOf('y')]!.length === 4 ? isoDay(got.y, got.m, got.d) : null;
}

/** A typed or pasted date: in the chosen shape or the file's own, in a form that means one day anywhere, or as the page shows it. */
export function readDate(text: string, language: string, setting: DateShapeSetting = dateShape.setting): string | null {
  const t = text.trim();
  if (t === '') return null;
  return readTypedDate(t, language, setting) ?? readPlainDay(t) ?? readMediumDay(t, language);
}

/** The date of a timestamp: what comes before its time, without the spaces, comma or "T" between them. */
function dayBefore(text: string, at: number): string {
  return text.slice(0, at).replace(/(?:[\s,]|(?<=[\d\s])T)+$/u, '');
}

/** A typed or pasted timestamp: a date as `readDate` reads it, then a time as `readClockTime` does. */
export function readTimestamp(text: string, language: string, setting: DateShapeSetting = dateShape.setting): string | null {
  const t = text.trim().replace(/(\d)T(\d)/, '$1 $2');
  const at = clockTimeAtEnd(t);
  if (at === null || at === 0) return null;
  const day = dayBefore(t, at);
  const date = readDate(day, language, setting);
  const time = readClockTime(t.slice(at), language);
  return date && time ? `${date} ${time}` : null;
}

/** The date of a timestamp being typed, read as `readDate` reads it. */
export function typedTimestampDay(text: string, language: string, setting: DateShapeSetting = dateShape.setting): string | null {
  const t = text.trim().replace(/(\d)T(\d)/, '$1 $2');
  const at = clockTimeAtEnd(t);
  return readDate(at === null ? t : dayBefore(t, at), language, setting);
}

/**
 * Whether each word of a date or timestamp still being typed may become a month's name, a word the region writes
 * between the parts, a half of the day's word or the "T" before a time.
 */
export function mayBeDateWords(text: string, language: string): boolean {
  const form = mediumForm(language);
  const known = [...form.months.keys(), ...form.fillers];
  return (text.match(/\p{L}+/gu) ?? []).every((word) => {
    const typed = plainWord(word);
    return word === 'T' || known.some((k) => k.startsWith(typed)) || mayBeHalfOfDay(word, language);
  });
}
