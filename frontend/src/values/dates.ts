// Dates, times and timestamps as a person types and reads them, in the chosen or the language's shape.
import { dateShape, type DateShapeSetting } from './dateShape.svelte';

export type Part = 'y' | 'm' | 'd';

export interface Shape {
  order: [Part, Part, Part];
  separator: string;
}

const fixed: Record<Exclude<DateShapeSetting, 'language'>, Shape> = {
  iso: { order: ['y', 'm', 'd'], separator: '-' },
  'dmy-dot': { order: ['d', 'm', 'y'], separator: '.' },
  'dmy-slash': { order: ['d', 'm', 'y'], separator: '/' },
  'mdy-slash': { order: ['m', 'd', 'y'], separator: '/' },
};

const languageShapes = new Map<string, Shape>();

/** The order and separator the language's numeric date formatting uses (dmy with "/" when unclear). */
export function languageShape(language: string): Shape {
  const known = languageShapes.get(language);
  if (known) return known;
  let shape = fixed['dmy-slash'];
  try {
    const parts = new Intl.DateTimeFormat(language, {
      year: 'numeric',
      month: '2-digit',
      day: '2-digit',
      timeZone: 'UTC',
    }).formatToParts(new Date(Date.UTC(2026, 2, 11)));
    const order: Part[] = [];
    let separator: string | null = null;
    for (const p of parts) {
      if (p.type === 'year') order.push('y');
      else if (p.type === 'month') order.push('m');
      else if (p.type === 'day') order.push('d');
      else if (p.type === 'literal' && order.length > 0 && order.length < 3 && separator === null) {
        separator = p.value.trim().charAt(0) || null;
      }
    }
    if (order.length === 3 && new Set(order).size === 3) {
      shape = { order: order as [Part, Part, Part], separator: separator ?? '/' };
    }
  } catch {
    // An unknown language keeps day/month/year.
  }
  languageShapes.set(language, shape);
  return shape;
}

export function effectiveShape(language: string, setting: DateShapeSetting = dateShape.setting): Shape {
  return setting === 'language' ? languageShape(language) : fixed[setting];
}

function pad(n: number | string, width: number): string {
  return String(n).padStart(width, '0');
}

/** A date given as year, month and day, written in a shape. */
export function writeInShape(shape: Shape, year: number, month: number, day: number): string {
  const piece = { y: pad(year, 4), m: pad(month, 2), d: pad(day, 2) };
  return shape.order.map((p) => piece[p]).join(shape.separator);
}

export function daysInMonth(year: number, month: number): number {
  if (month === 2) return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

function readWithShape(text: string, shape: Shape): string | null {
  const pieces = text.split(shape.separator);
  if (pieces.length !== 3 || !pieces.every((p) => /^\d+$/.test(p))) return null;
  const got: Record<Part, string> = { y: '', m: '', d: '' };
  shape.order.forEach((part, i) => (got[part] = pieces[i]!));
  if (got.y.length !== 4 || got.m.length < 1 || got.m.length > 2 || got.d.length < 1 || got.d.length > 2) return null;
  const year = Number(got.y);
  const month = Number(got.m);
  const day = Number(got.d);
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  return `${pad(year, 4)}-${pad(month, 2)}-${pad(day, 2)}`;
}

/** A typed date read in the chosen shape, "iso", or the language's shape: "YYYY-MM-DD" or null. */
export function readTypedDate(text: string, language: string, setting: DateShapeSetting = dateShape.setting): string | null {
  const t = text.trim();
  if (t === '') return null;
  const own = languageShape(language);
  let shapes: Shape[];
  if (setting === 'language') shapes = [fixed.iso, own];
  else {
    const chosen = fixed[setting];
    shapes = [chosen, fixed.iso];
    if (own.separator !== chosen.separator) shapes.push(own);
  }
  for (const shape of shapes) {
    const read = readWithShape(t, shape);
    if (read) return read;
  }
  return null;
}

/** The date of an ISO text in the effective shape; other text unchanged. */
export function showDateText(text: string, language: string, setting: DateShapeSetting = dateShape.setting): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(text);
  if (!m) return text;
  return writeInShape(effectiveShape(language, setting), Number(m[1]), Number(m[2]), Number(m[3]));
}

/** A date picked from a calendar put in place of the date of a timestamp being typed. */
export function withPickedDate(typed: string, date: string, language: string, setting: DateShapeSetting = dateShape.setting): string {
  const rest = typed
    .trim()
    .split(/[ T]+/)
    .filter((r) => r !== '')
    .slice(1);
  return `${showDateText(date, language, setting)} ${rest.length ? rest.join(' ') : '00:00'}`;
}

export function shortTimestampText(text: string, language: string, setting: DateShapeSetting = dateShape.setting): string {
  const t = text.replace('T', ' ');
  const space = t.indexOf(' ');
  if (space < 0) return showDateText(t, language, setting);
  const time = t.slice(space + 1).replace(/:00$/, '');
  return `${showDateText(t.slice(0, space), language, setting)} ${time}`;
}

export function isRealIsoDate(text: string): boolean {
  const m = /^(\d+)-(\d+)-(\d+)$/.exec(text);
  if (!m) return false;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  return y >= 100 && mo >= 1 && mo <= 12 && d >= 1 && d <= daysInMonth(y, mo);
}

/** 11 March of now's year in the effective shape. */
export function exampleDate(language: string, now: Date = new Date(), setting: DateShapeSetting = dateShape.setting): string {
  return writeInShape(effectiveShape(language, setting), now.getFullYear(), 3, 11);
}

/** How a date or a timestamp is typed, as an example shown in an empty box. */
export function entryExample(kind: 'date' | 'timestamp', language: string): string {
  const day = exampleDate(language);
  return kind === 'timestamp' ? `${day} 14:30` : day;
}

export function localDateText(moment: Date): string {
  return `${pad(moment.getFullYear(), 4)}-${pad(moment.getMonth() + 1, 2)}-${pad(moment.getDate(), 2)}`;
}

export function localTimeText(moment: Date): string {
  return `${pad(moment.getHours(), 2)}:${pad(moment.getMinutes(), 2)}:${pad(moment.getSeconds(), 2)}`;
}

/** A date of the calendar as a UTC moment, so formatting never shifts it by a time zone. */
export function utcDay(year: number, month: number, day: number, h = 0, min = 0, s = 0): Date {
  const d = new Date(Date.UTC(2000, month - 1, day, h, min, s));
  d.setUTCFullYear(year);
  return d;
}

// Making a formatter costs far more than using one, and the grid shows many dates a second: formatters are kept
// by their kind, language and time zone, a key that is cheap to build for every cell.
const formatKinds = {
  date: { year: 'numeric', month: 'short', day: 'numeric' },
  time: { hour: '2-digit', minute: '2-digit' },
  dateTime: { year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' },
  zonedTime: { hour: '2-digit', minute: '2-digit', timeZoneName: 'short' },
  zonedDateTime: { year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit', timeZoneName: 'short' },
} satisfies Record<string, Intl.DateTimeFormatOptions>;
const formatters = new Map<string, Intl.DateTimeFormat>();

function format(kind: keyof typeof formatKinds, language: string, timeZone: string | undefined, moment: Date): string {
  const key = `${kind}\u0001${language}\u0001${timeZone ?? ''}`;
  let made = formatters.get(key);
  if (!made) {
    const options: Intl.DateTimeFormatOptions = { ...formatKinds[kind], timeZone };
    try {
      made = new Intl.DateTimeFormat(language, options);
    } catch {
      made = new Intl.DateTimeFormat('en', options);
    }
    formatters.set(key, made);
  }
  return made.format(moment);
}

export function mediumDate(language: string, moment: Date, timeZone: string | undefined = 'UTC'): string {
  return format('date', language, timeZone, moment);
}

export function hourMinute(language: string, moment: Date, timeZone: string | undefined = 'UTC'): string {
  return format('time', language, timeZone, moment);
}

export function mediumDateTime(language: string, moment: Date, timeZone: string | undefined = 'UTC'): string {
  return format('dateTime', language, timeZone, moment);
}

/** The time zone this computer's clock is set to. */
export function localTimeZone(): string {
  return new Intl.DateTimeFormat().resolvedOptions().timeZone;
}

/**
 * Whether the local day of the moment has two offsets from UTC (the clocks go forward or back on it), so
 * that a time of it names its zone's offset: "01:30" alone could be either of two moments that day.
 */
export function dayOfTwoOffsets(moment: Date): boolean {
  const start = new Date(moment.getFullYear(), moment.getMonth(), moment.getDate());
  const next = new Date(moment.getFullYear(), moment.getMonth(), moment.getDate() + 1);
  return start.getTimezoneOffset() !== next.getTimezoneOffset();
}

/** The hours and minutes of a moment in this computer's zone, with the offset on a day of two. */
export function localHourMinute(language: string, moment: Date): string {
  return format(dayOfTwoOffsets(moment) ? 'zonedTime' : 'time', language, localTimeZone(), moment);
}

/** A stored UTC timestamp shown in this computer's zone, with its offset on a day of two. */
export function showUtcTimestamp(text: string, language: string, setting: DateShapeSetting = dateShape.setting): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})(?::(\d{2}))?/.exec(text.trim());
  if (!m) return text;
  const moment = utcDay(Number(m[1]), Number(m[2]), Number(m[3]), Number(m[4]), Number(m[5]), Number(m[6] ?? 0));
  if (setting === 'language') return format(dayOfTwoOffsets(moment) ? 'zonedDateTime' : 'dateTime', language, localTimeZone(), moment);
  const date = writeInShape(effectiveShape(language, setting), moment.getFullYear(), moment.getMonth() + 1, moment.getDate());
  return `${date} ${localHourMinute(language, moment)}`;
}
