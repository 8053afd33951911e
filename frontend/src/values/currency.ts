// Amounts of currency fields: the default currency of a language, rounding, showing and reading.
import type { Currency, FieldType, Value } from '../wire/protocol';
import { formatDecimalText, isSpaceMark, numberMarks, ownApostrophes, pointMayGroup, wellGrouped } from './numbers';

const regionCurrency: Record<string, string> = {
  US: 'USD',
  CA: 'CAD',
  AU: 'AUD',
  NZ: 'NZD',
  GB: 'GBP',
  IN: 'INR',
  ZA: 'ZAR',
  CH: 'CHF',
  LI: 'CHF',
  SE: 'SEK',
  NO: 'NOK',
  DK: 'DKK',
  IS: 'ISK',
  PL: 'PLN',
  CZ: 'CZK',
  HU: 'HUF',
  JP: 'JPY',
  CN: 'CNY',
  BR: 'BRL',
  MX: 'MXN',
  SG: 'SGD',
  HK: 'HKD',
};
for (const r of ['IE', 'DE', 'AT', 'FR', 'BE', 'NL', 'LU', 'IT', 'ES', 'PT', 'FI', 'GR', 'CY', 'MT', 'SK', 'SI', 'EE', 'LV', 'LT', 'HR']) {
  regionCurrency[r] = 'EUR';
}

/** The currency a new currency field starts with in a language, by its likely region. */
export function localCurrency(language: string): Currency {
  const start: Currency = { symbol: '$', after: false, places: 2, brackets: false };
  try {
    const region = new Intl.Locale(language).maximize().region;
    const code = region ? regionCurrency[region] : undefined;
    if (!code) return start;
    const parts = new Intl.NumberFormat(language, { style: 'currency', currency: code, currencyDisplay: 'narrowSymbol' }).formatToParts(1);
    const at = parts.findIndex((p) => p.type === 'currency');
    const symbol = at >= 0 ? parts[at]!.value.trim() : '';
    if (symbol === '') return start;
    const digits = parts.findIndex((p) => p.type === 'integer');
    const fraction = parts.find((p) => p.type === 'fraction')?.value.length ?? 0;
    return { symbol, after: at > digits, places: Math.min(fraction, 2), brackets: false };
  } catch {
    return start;
  }
}

/** A decimal text rounded half up in magnitude to `places` places. */
export function roundDecimalText(text: string, places: number): string {
  let t = text.trim();
  const negative = t.startsWith('-');
  if (t.startsWith('-') || t.startsWith('+')) t = t.slice(1);
  const [wholePart = '', fractionPart = ''] = t.split('.');
  const whole = wholePart === '' ? '0' : wholePart;
  const padded = fractionPart.padEnd(places + 1, '0');
  const digits = (whole + padded.slice(0, places)).split('').map(Number);
  if (Number(padded[places] ?? '0') >= 5) {
    let i = digits.length - 1;
    while (i >= 0 && digits[i] === 9) digits[i--] = 0;
    if (i >= 0) digits[i]! += 1;
    else digits.unshift(1);
  }
  const all = digits.join('');
  const cut = all.length - places;
  let out = places === 0 ? all : `${all.slice(0, cut) || '0'}.${all.slice(cut)}`;
  out = out.replace(/^0+(?=\d)/, '');
  return negative ? `-${out}` : out;
}

/** An amount as a currency field shows it. */
export function showCurrency(text: string, currency: Currency, language: string): string {
  const places = Math.max(0, Math.min(currency.places, 20));
  const r = roundDecimalText(text, places);
  const negative = r.startsWith('-') && /[1-9]/.test(r);
  const magnitude = r.replace(/^-/, '');
  const amount = formatDecimalText(magnitude, language, places, true);
  const symbol = currency.symbol.trim();
  let shown: string;
  if (currency.after) shown = symbol ? `${amount} ${symbol}` : amount;
  else if (/\p{L}$/u.test(symbol)) shown = `${symbol} ${amount}`;
  else shown = `${symbol}${amount}`;
  if (!negative) return shown;
  return currency.brackets ? `(${shown})` : `-${shown}`;
}

/** A number value in a currency field, written with places + 6 decimals and shown as currency. */
export function showNumberAsCurrency(value: Value, type: FieldType, language: string): string | null {
  if (value.type !== 'number' || !Number.isFinite(value.value) || type.kind !== 'decimal' || !type.currency) return null;
  const decimals = Math.min(type.currency.places + 6, 20);
  return showCurrency(value.value.toFixed(decimals), type.currency, language);
}

const commonSymbols = ['$', '€', '£', '¥', 'CHF', 'kr', 'zł', '₹', 'R$', 'A$', 'C$', '￥'];

/** A typed amount read: its plain decimal text, or why it is none. */
export type AmountRead =
  | { amount: string }
  | { problem: 'notDecimal' }
  // The region groups thousands with a point and the point could be either: the two amounts it may mean.
  | { problem: 'pointOrThousands'; thousands: string; fraction: string };

/**
 * A typed amount as a plain decimal text ("-" optional, digits, "." and digits optional). Where the region groups
 * thousands with a point, a point is taken as one only where nothing else can be meant: two or more well-placed
 * points, or points before the decimal mark. "0." and a last group of other than three digits make it the decimal
 * point ("0.125", "12.50"); a single point before three digits ("1.234") may be either, and a rate or a price
 * taken as a thousand times itself would go unnoticed, so the person is asked to write it plainly.
 */
export function readAmount(text: string, currency: Currency, language: string): AmountRead {
  const none = { problem: 'notDecimal' } as const;
  let t = ownApostrophes(text, language)
    .trim()
    .replace(/[\u00a0\u202f]/g, ' ')
    .trim();
  if (t === '') return none;
  let negative = false;
  if (t.startsWith('(') && t.endsWith(')')) {
    negative = true;
    t = t.slice(1, -1).trim();
  }
  const minus = () => {
    if (t.startsWith('-')) {
      negative = !negative;
      t = t.slice(1).trim();
    }
  };
  minus();
  const own = currency.symbol.trim();
  for (const symbol of own ? [own, ...commonSymbols] : commonSymbols) {
    if (t.startsWith(symbol)) {
      t = t.slice(symbol.length).trim();
      break;
    }
    if (t.endsWith(symbol)) {
      t = t.slice(0, -symbol.length).trim();
      break;
    }
  }
  minus();
  const sign = negative ? '-' : '';
  const afterSymbols = t;
  if (pointMayGroup(afterSymbols, language)) {
    const [w = '', f = ''] = afterSymbols.split('.');
    return { problem: 'pointOrThousands', thousands: `${sign}${w}${f}`, fraction: `${sign}${w}.${f}` };
  }
  const marks = numberMarks(language);
  const group = isSpaceMark(marks.group) ? ' ' : marks.group;
  const point = t.lastIndexOf(marks.decimal);
  let whole = point >= 0 ? t.slice(0, point) : t;
  const fraction = point >= 0 ? t.slice(point + marks.decimal.length) : null;
  if (group !== ' ') whole = whole.replace(/ /g, '');
  let readable = true;
  if (whole.includes(group)) {
    const pieces = whole.split(group);
    readable = wellGrouped(pieces, language);
    whole = pieces.join('');
  }
  if (readable && /^\d*$/.test(whole) && (fraction === null || /^\d+$/.test(fraction)) && (whole !== '' || fraction !== null)) {
    return { amount: `${sign}${whole === '' ? '0' : whole}${fraction === null ? '' : `.${fraction}`}` };
  }
  if (marks.decimal !== '.' && /^\d*\.\d+$/.test(afterSymbols)) {
    const [w, f] = afterSymbols.split('.');
    return { amount: `${sign}${w === '' ? '0' : w}.${f}` };
  }
  return none;
}

/** A typed amount as a plain decimal text, or null when it is none or its point could mean either. */
export function readCurrencyTyped(text: string, currency: Currency, language: string): string | null {
  const read = readAmount(text, currency, language);
  return 'amount' in read ? read.amount : null;
}
