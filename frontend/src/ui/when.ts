// When something happened, told the way a person says it: the moment of a stored UTC time, and today,
// yesterday, a weekday or the date; the history and the sign-ins both word their times so.
import type { Translate } from '../i18n';
import { localHourMinute, showUtcTimestamp, utcDay } from '../values/dates';

/** The moment of a stored UTC time "YYYY-MM-DD HH:MM:SS", or null when the text does not read. */
export function storedMoment(at: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})(?::(\d{2}))?$/.exec(at.trim());
  if (!m) return null;
  const moment = utcDay(Number(m[1]), Number(m[2]), Number(m[3]), Number(m[4]), Number(m[5]), Number(m[6] ?? 0));
  return Number.isNaN(moment.getTime()) || moment.getUTCDate() !== Number(m[3]) ? null : moment;
}

/** Whole local calendar days from the day of `moment` to the day of `now` (negative for the future). */
function localDaysBetween(moment: Date, now: Date): number {
  const a = Date.UTC(moment.getFullYear(), moment.getMonth(), moment.getDate());
  const b = Date.UTC(now.getFullYear(), now.getMonth(), now.getDate());
  return Math.round((b - a) / 86_400_000);
}

export function intl(language: string, options: Intl.DateTimeFormatOptions, moment: Date): string {
  try {
    return new Intl.DateTimeFormat(language, options).format(moment);
  } catch {
    return new Intl.DateTimeFormat('en', options).format(moment);
  }
}

/** When a change was made, told the way a person says it: today, yesterday, a weekday, or the date. */
export function whenText(at: string, t: Translate, language: string, now: Date = new Date()): string {
  const moment = storedMoment(at);
  if (!moment) return at;
  const time = localHourMinute(language, moment);
  const days = localDaysBetween(moment, now);
  if (days === 0 && moment.getTime() <= now.getTime() + 60_000) return t('history.when.today', { time });
  if (days === 1) return t('history.when.yesterday', { time });
  if (days >= 2 && days <= 6) return t('history.when.weekday', { day: intl(language, { weekday: 'long' }, moment), time });
  return showUtcTimestamp(at, language);
}

/**
 * A local time as the computer that holds the database wrote it ("YYYY-MM-DD HH:MM:SS", the moment a
 * backup was taken), with its weekday, date and time; the text itself when it does not read.
 */
export function localMomentText(at: string, language: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})(?::(\d{2}))?$/.exec(at.trim());
  if (!m) return at;
  const moment = new Date(2000, 0, 1, Number(m[4]), Number(m[5]), Number(m[6] ?? 0));
  moment.setFullYear(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  if (Number.isNaN(moment.getTime()) || moment.getDate() !== Number(m[3])) return at;
  return intl(language, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }, moment);
}
