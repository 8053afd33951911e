// How the restore screens tell a restore point: its day and time, its size, the day groups of the list,
// the source of a waiting restore and the text of a failure.
import type { PendingRestore, RestorePoint } from '../../wire/protocol';
import type { Translate } from '../../i18n';
import { sizeText } from '../../app/settings/format';
import { formatCount } from '../../values/numbers';
import { isCommandError } from '../../engine/errors';
import { messageOf } from '../../engine/said';

function moment(point: Pick<RestorePoint, 'at'>): Date {
  const { year, month, day, hour, minute, second } = point.at;
  const d = new Date(2000, 0, 1, hour, minute, second);
  d.setFullYear(year, month - 1, day);
  return d;
}

function intl(locale: string, options: Intl.DateTimeFormatOptions, at: Date): string {
  try {
    return new Intl.DateTimeFormat(locale, options).format(at);
  } catch {
    return new Intl.DateTimeFormat('en', options).format(at);
  }
}

/** The instant a point was taken, in milliseconds since 1970: its local time less its offset. */
export function pointInstant(point: Pick<RestorePoint, 'at'>): number {
  const { year, month, day, hour, minute, second, offset_minutes } = point.at;
  const d = new Date(Date.UTC(2000, 0, 1, hour, minute, second));
  d.setUTCFullYear(year, month - 1, day);
  return d.getTime() - offset_minutes * 60_000;
}

/** Points newest first, by the instant each was taken: in the hour a clock change makes twice, the later
 * 02:20 is the newer one though an earlier 02:59 reads greater. */
export function newestFirst<P extends Pick<RestorePoint, 'at' | 'stamp'>>(points: P[]): P[] {
  return points.sort((a, b) => pointInstant(b) - pointInstant(a) || (a.stamp < b.stamp ? 1 : a.stamp > b.stamp ? -1 : 0));
}

function localDay(point: Pick<RestorePoint, 'at'>): string {
  const { year, month, day } = point.at;
  return `${year}-${month}-${day}`;
}

/** The offset from UTC as "UTC+1", "UTC+10:30" or "UTC−5". */
export function offsetLabel(minutes: number): string {
  const size = Math.abs(minutes);
  const rest = size % 60;
  return `UTC${minutes < 0 ? '−' : '+'}${Math.floor(size / 60)}${rest ? `:${String(rest).padStart(2, '0')}` : ''}`;
}

/** Whether the point's time needs its offset to be told apart: another point of its local day was
 * taken at another offset, as on the days the clocks change. */
export function offsetMatters(point: Pick<RestorePoint, 'at'>, points: readonly Pick<RestorePoint, 'at'>[]): boolean {
  const day = localDay(point);
  return points.some((p) => localDay(p) === day && p.at.offset_minutes !== point.at.offset_minutes);
}

/** The hour and minute, two digits each; with the offset after them where it matters. */
export function pointTimeLabel(point: Pick<RestorePoint, 'at'>, locale: string, withOffset = false): string {
  const time = intl(locale, { hour: '2-digit', minute: '2-digit' }, moment(point));
  return withOffset ? `${time} (${offsetLabel(point.at.offset_minutes)})` : time;
}

/** Today, Yesterday, the weekday and date within the week, else the date; the year only when not this year's. */
export function pointDayLabel(point: Pick<RestorePoint, 'at' | 'days_ago'>, t: Translate, locale: string): string {
  if (point.days_ago === 0) return t('restore.today');
  if (point.days_ago === 1) return t('restore.yesterday');
  const at = moment(point);
  const today = new Date(at);
  today.setDate(today.getDate() + Number(point.days_ago));
  const options: Intl.DateTimeFormatOptions = point.days_ago < 7 ? { weekday: 'long', day: 'numeric', month: 'long' } : { day: 'numeric', month: 'long' };
  if (today.getFullYear() !== at.getFullYear()) options.year = 'numeric';
  return intl(locale, options, at);
}

export function pointWhen(point: Pick<RestorePoint, 'at' | 'days_ago'>, t: Translate, locale: string, withOffset = false): string {
  return t('restore.at', { day: pointDayLabel(point, t, locale), time: pointTimeLabel(point, locale, withOffset) });
}

/** Bytes in decimal units: no decimals for bytes or from 100 up, else one; bytes always as "B". */
export function formatSize(bytes: number, locale: string): string {
  if (bytes < 1000) return `${formatCount(bytes, locale)} B`;
  return sizeText(bytes, locale);
}

export interface DayGroup {
  name: string;
  points: RestorePoint[];
  /** Its points were taken at more than one offset from UTC, so each time is shown with its own. */
  offsets: boolean;
}

/** Points in list order, a new group wherever the local day differs from the group before. */
export function groupPointsByDay(points: readonly RestorePoint[], t: Translate, locale: string): DayGroup[] {
  const groups: (DayGroup & { day: string })[] = [];
  for (const point of points) {
    const day = localDay(point);
    const last = groups[groups.length - 1];
    if (last && last.day === day) last.points.push(point);
    else groups.push({ day, name: pointDayLabel(point, t, locale), points: [point], offsets: false });
  }
  return groups.map(({ name, points: held }) => ({ name, points: held, offsets: held.some((p) => p.at.offset_minutes !== held[0]?.at.offset_minutes) }));
}

/** The moment a waiting restore comes from: the listed point whose stamp its source names, else when it was staged. */
export function pendingSource(pending: PendingRestore, points: readonly RestorePoint[], t: Translate, locale: string): string {
  const point = points.find((p) => pending.source.includes(p.stamp));
  return point ? pointWhen(point, t, locale) : pending.staged_at;
}

/** A failure as text: a text as it is, a refusal in the person's words, an error by its message, anything else as text. */
export function failureText(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (isCommandError(failure) || (failure instanceof Error && 'cause' in failure && isCommandError(failure.cause))) return messageOf(failure);
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'object' && failure !== null && typeof (failure as { message?: unknown }).message === 'string') {
    return (failure as { message: string }).message;
  }
  return String(failure);
}
