// Reading dates the way SQLite's date functions do, and moving a date by whole days.

export interface DayParts {
  year: number;
  month: number;
  day: number;
}

const DAY_MS = 86400000;

/** A UTC instant of the given calendar date and time (proleptic Gregorian, day overflow rolling over). */
function instant(year: number, month: number, day: number, ms: number): number {
  const d = new Date(0);
  d.setUTCFullYear(year, month - 1, day);
  d.setUTCHours(0, 0, 0, 0);
  return d.getTime() + ms;
}

function partsOf(time: number): DayParts | null {
  const d = new Date(time);
  if (Number.isNaN(d.getTime())) return null;
  return { year: d.getUTCFullYear(), month: d.getUTCMonth() + 1, day: d.getUTCDate() };
}

// SQLite's date reader counts only the ASCII spaces as white space.
const SPACE = String.raw`[ \t\n\v\f\r]`;
const TIME = String.raw`(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?${SPACE}*(?:([Zz])|([+-])(\d{2}):(\d{2}))?${SPACE}*`;
const DATE_FORM = new RegExp(String.raw`^(-?)(\d{4})-(\d{2})-(\d{2})(?:(?:${SPACE}|T)*(?:${TIME})?)?$`);
const TIME_FORM = new RegExp(String.raw`^${SPACE}*${TIME}$`);
const NUMBER_FORM = new RegExp(String.raw`^${SPACE}*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?${SPACE}*$`);

/** Milliseconds into the day the time names, moved by its zone; null when a part is out of range. */
function timeOfDay(m: RegExpExecArray, first: number): number | null {
  const hour = Number(m[first]);
  const minute = Number(m[first + 1]);
  const second = Number(`${m[first + 2] ?? '0'}.${m[first + 3] ?? '0'}`);
  if (hour > 24 || minute > 59 || second >= 60) return null;
  let ms = Math.round(((hour * 60 + minute) * 60 + second) * 1000);
  const sign = m[first + 5];
  if (sign !== undefined) {
    const zone = (Number(m[first + 6]) * 60 + Number(m[first + 7])) * 60000;
    ms += sign === '+' ? -zone : zone;
  }
  return ms;
}

function julianDay(n: number): DayParts {
  const ms = Math.trunc(n * 86400000 + 0.5);
  const z = Math.trunc((ms + 43200000) / 86400000);
  let a = Math.trunc((z - 1867216.25) / 36524.25);
  a = z + 1 + a - Math.trunc(a / 4);
  const b = a + 1524;
  const c = Math.trunc((b - 122.1) / 365.25);
  const d = Math.trunc((36525 * (c & 32767)) / 100);
  const e = Math.trunc((b - d) / 30.6001);
  const day = b - d - Math.trunc(30.6001 * e);
  const month = e < 14 ? e - 1 : e - 13;
  const year = month > 2 ? c - 4716 : c - 4715;
  return { year, month, day };
}

/** The calendar day a text names, as YEAR, MONTH and DAY read it; null when it names none. */
export function dayOfText(text: string): DayParts | null {
  const date = DATE_FORM.exec(text);
  if (date !== null) {
    const year = Number(date[2]) * (date[1] === '-' ? -1 : 1);
    const month = Number(date[3]);
    const day = Number(date[4]);
    if (month < 1 || month > 12 || day < 1 || day > 31) return null;
    let ms = 0;
    if (date[5] !== undefined) {
      const t = timeOfDay(date, 5);
      if (t === null) return null;
      ms = t;
    }
    return partsOf(instant(year, month, day, ms));
  }
  const time = TIME_FORM.exec(text);
  if (time !== null) {
    const t = timeOfDay(time, 1);
    return t === null ? null : partsOf(instant(2000, 1, 1, t));
  }
  if (NUMBER_FORM.test(text)) {
    const n = Number(text.trim());
    if (n >= 0 && n < 5373484.5) return julianDay(n);
    return { year: 2000, month: 1, day: 1 };
  }
  return null;
}

/** A YYYY-MM-DD date moved by whole days; null for any other text or a year outside 0 to 9999. */
export function shiftDate(text: string, days: number): string | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (m === null || !Number.isFinite(days)) return null;
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (month < 1 || month > 12 || day < 1 || day > 31) return null;
  const moved = partsOf(instant(Number(m[1]), month, day, 0) + Math.trunc(days) * DAY_MS);
  if (moved === null || moved.year < 0 || moved.year > 9999) return null;
  const pad = (n: number, w: number): string => String(n).padStart(w, '0');
  return `${pad(moved.year, 4)}-${pad(moved.month, 2)}-${pad(moved.day, 2)}`;
}
