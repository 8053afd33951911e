// Figures of the settings screen: sizes in decimal units, backup stamps and times.

const units = ['byte', 'kilobyte', 'megabyte', 'gigabyte', 'terabyte'] as const;
const symbols = ['B', 'kB', 'MB', 'GB', 'TB'];

export function sizeText(bytes: number, locale: string): string {
  let value = bytes;
  let unit = 0;
  while (value >= 1000 && unit < units.length - 1) {
    value /= 1000;
    unit++;
  }
  const digits = unit === 0 || value >= 100 ? 0 : 1;
  try {
    return new Intl.NumberFormat(locale, {
      style: 'unit',
      unit: units[unit],
      unitDisplay: 'short',
      maximumFractionDigits: digits,
      minimumFractionDigits: digits,
    }).format(value);
  } catch {
    return `${value.toFixed(digits)} ${symbols[unit]}`;
  }
}

/** A backup stamp YYYYMMDD-HHMMSS as a local medium date and short time; other text unchanged. */
export function stampText(stamp: string, locale: string): string {
  const m = /^(\d{4})(\d{2})(\d{2})-(\d{2})(\d{2})(\d{2})(Z?)(-\d{2})?$/.exec(stamp);
  if (!m) return stamp;
  // A stamp with "Z" names the instant in UTC, shown in this computer's time; one without, a local time.
  const parts = [Number(m[1]), Number(m[2]) - 1, Number(m[3]), Number(m[4]), Number(m[5])] as const;
  const d = m[7] ? new Date(Date.UTC(...parts)) : new Date(...parts);
  return new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short' }).format(d);
}

export function secondsText(seconds: number | null, locale: string): string {
  if (seconds === null) return '—';
  return new Intl.DateTimeFormat(locale, { dateStyle: 'medium' }).format(new Date(seconds * 1000));
}

/** The page's regional locales: the one numbers are shown in, and the one moments are. */
export { numbersLocale, timesLocale } from '../../values/locale';
