// The date arithmetic of the month calendar: the first day of the week, the six weeks shown, and moving by keys.
import { daysInMonth } from '../values/dates';

const mondayFirst = ['de', 'el', 'es', 'fr', 'it', 'pl'];
const sundayFirst = ['ja', 'pt-BR', 'pt'];

/** 0 for Sunday, 1 for Monday: by the interface language, else by the regional locale when it is of that language. */
export function firstDayOfWeek(language: string, regional: string | null): number {
  for (const tag of [language, language.split('-')[0]!]) {
    if (mondayFirst.includes(tag)) return 1;
    if (sundayFirst.includes(tag)) return 0;
  }
  if (regional && regional.split('-')[0]!.toLowerCase() === language.split('-')[0]!.toLowerCase()) {
    try {
      const locale = new Intl.Locale(regional) as Intl.Locale & { getWeekInfo?: () => { firstDay: number }; weekInfo?: { firstDay: number } };
      const first = locale.getWeekInfo?.().firstDay ?? locale.weekInfo?.firstDay;
      if (typeof first === 'number') return first % 7;
    } catch {
      // An unreadable locale tag falls through to the plain rule.
    }
    if (regional === 'en-US' || regional === 'en-CA') return 0;
  }
  return 1;
}

export interface Day {
  year: number;
  month: number;
  day: number;
}

const pad = (n: number, width: number) => String(n).padStart(width, '0');

export function isoOf(d: Day): string {
  return `${pad(d.year, 4)}-${pad(d.month, 2)}-${pad(d.day, 2)}`;
}

export function dayOf(iso: string): Day | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  if (!m) return null;
  const d = { year: Number(m[1]), month: Number(m[2]), day: Number(m[3]) };
  return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= daysInMonth(d.year, d.month) ? d : null;
}

function asUtc(d: Day): Date {
  const moment = new Date(Date.UTC(2000, d.month - 1, d.day));
  moment.setUTCFullYear(d.year);
  return moment;
}

function fromUtc(moment: Date): Day {
  return { year: moment.getUTCFullYear(), month: moment.getUTCMonth() + 1, day: moment.getUTCDate() };
}

export function addDays(d: Day, days: number): Day {
  const moment = asUtc(d);
  moment.setUTCDate(moment.getUTCDate() + days);
  return fromUtc(moment);
}

/** The same day some months on, or that month's last day when it is shorter. */
export function addMonths(d: Day, months: number): Day {
  const index = d.year * 12 + (d.month - 1) + months;
  const year = Math.floor(index / 12);
  const month = index - year * 12 + 1;
  return { year, month, day: Math.min(d.day, daysInMonth(year, month)) };
}

export function weekdayOf(d: Day): number {
  return asUtc(d).getUTCDay();
}

/** The 42 days shown for a month: six weeks from the start of the week holding its first day. */
export function monthGrid(year: number, month: number, firstDay: number): Day[] {
  const first = { year, month, day: 1 };
  const back = (weekdayOf(first) - firstDay + 7) % 7;
  const start = addDays(first, -back);
  return Array.from({ length: 42 }, (_, i) => addDays(start, i));
}

/** Where a key moves the focused day, or null for a key that does not move it. */
export function movedBy(d: Day, key: string, shift: boolean, firstDay: number): Day | null {
  switch (key) {
    case 'ArrowLeft':
      return addDays(d, -1);
    case 'ArrowRight':
      return addDays(d, 1);
    case 'ArrowUp':
      return addDays(d, -7);
    case 'ArrowDown':
      return addDays(d, 7);
    case 'PageUp':
      return addMonths(d, shift ? -12 : -1);
    case 'PageDown':
      return addMonths(d, shift ? 12 : 1);
    case 'Home':
      return addDays(d, -((weekdayOf(d) - firstDay + 7) % 7));
    case 'End':
      return addDays(d, 6 - ((weekdayOf(d) - firstDay + 7) % 7));
    default:
      return null;
  }
}

export function todayOf(now: Date = new Date()): Day {
  return { year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate() };
}
