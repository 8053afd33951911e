// Numbers in a person's language: decimal and group marks, removing typed group marks, whole numbers.

export interface Marks {
  decimal: string;
  group: string;
}

const marksCache = new Map<string, Marks>();

/** The decimal and group marks a language uses when it writes 12345.6. */
export function numberMarks(language: string): Marks {
  const known = marksCache.get(language);
  if (known) return known;
  let marks: Marks = { decimal: '.', group: ',' };
  try {
    const parts = new Intl.NumberFormat(language, { useGrouping: true }).formatToParts(12345.6);
    const decimal = parts.find((p) => p.type === 'decimal')?.value;
    const group = parts.find((p) => p.type === 'group')?.value;
    if (decimal && group) marks = { decimal, group };
  } catch {
    // Point and comma.
  }
  marksCache.set(language, marks);
  return marks;
}

export function isSpaceMark(mark: string): boolean {
  return /^\s$/u.test(mark);
}

// Where a region groups with an apostrophe, the browser writes the plain one and the window the curly one (or the
// other way round), and a keyboard types the plain one: each is read as the region's mark.
const apostrophes = /['\u2019\u02bc]/gu;

/** The text with any apostrophe made the region's own group mark, where the region groups with one. */
export function ownApostrophes(text: string, language: string): string {
  const { group } = numberMarks(language);
  return group.replace(apostrophes, '') === '' ? text.replace(apostrophes, group) : text;
}

const secondaryCache = new Map<string, number>();

/**
 * How many digits the region puts in each group before the last three: three in most, two where it writes lakhs
 * and crores ("12,34,567").
 */
function secondaryGroup(language: string): number {
  const known = secondaryCache.get(language);
  if (known !== undefined) return known;
  let size = 3;
  try {
    const groups = new Intl.NumberFormat(language, { useGrouping: true }).formatToParts(123456789).filter((p) => p.type === 'integer');
    if (groups.length >= 3) size = groups[groups.length - 2]!.value.length;
  } catch {
    // Thousands.
  }
  secondaryCache.set(language, size);
  return size;
}

/** The text with well-placed group marks of the language removed; otherwise unchanged. */
export function dropGroupMarks(text: string, language: string, wholeOnly: boolean): string {
  const n = text.trim();
  const { group } = numberMarks(language);
  if (group === '.' && !wholeOnly) return n;
  let rest = n;
  let sign = '';
  if (rest.startsWith('+') || rest.startsWith('-')) {
    sign = rest[0]!;
    rest = rest.slice(1);
  }
  let fraction = '';
  if (!wholeOnly) {
    const point = rest.indexOf('.');
    if (point >= 0) {
      fraction = rest.slice(point);
      rest = rest.slice(0, point);
    }
  }
  const pieces = isSpaceMark(group) ? rest.split(/\s/u) : ownApostrophes(rest, language).split(group);
  if (!wellGrouped(pieces, language)) return n;
  return sign + pieces.join('') + fraction;
}

/**
 * Whether the pieces of a number split at its group marks are thousands: a first of one to three digits, then
 * groups of exactly three; or, where the region groups otherwise before the last three ("1,00,000"), grouped
 * so. A first piece beginning with 0 groups nothing: "0.125" is never a hundred and twenty-five, whatever the
 * region.
 */
export function wellGrouped(pieces: readonly string[], language: string): boolean {
  if (pieces.length < 2) return false;
  const first = pieces[0]!;
  const last = pieces[pieces.length - 1]!;
  const middle = pieces.slice(1, -1);
  if (/^[1-9]\d{0,2}$/.test(first) && pieces.slice(1).every((p) => /^\d{3}$/.test(p))) return true;
  const size = secondaryGroup(language);
  if (size === 3) return false;
  const group = new RegExp(`^\\d{${size}}$`);
  return new RegExp(`^[1-9]\\d{0,${size - 1}}$`).test(first) && middle.every((p) => group.test(p)) && /^\d{3}$/.test(last);
}

/**
 * Whether a point in a number without a decimal mark is a thousands mark or the decimal point cannot be told,
 * where the region groups with a point but writes decimals with another mark: a single point with one to three
 * digits before it (not beginning with 0) and exactly three after ("1.234", "2.000").
 */
export function pointMayGroup(text: string, language: string): boolean {
  const { decimal, group } = numberMarks(language);
  if (group !== '.' || decimal === '.') return false;
  const pieces = text.trim().replace(/^[+-]/, '').split('.');
  return pieces.length === 2 && wellGrouped(pieces, language);
}

/**
 * A typed number in plain form: the language's well-placed group marks dropped and its decimal mark made a
 * point ("1.234,50" and "1234,50" in German are 1234.50). Where the decimal mark is not a point, a point
 * that is no well-placed group mark is left for the reader to take as one, as people often type it so; and
 * where the group mark is a point, a number with one point and no decimal mark keeps it as its decimal point
 * ("1.234" and "0.125" in German are 1.234 and 0.125), since only a second point or a decimal mark after it
 * tells that it groups thousands ("1.234.567", "1.234,5").
 */
export function pointForm(text: string, language: string): string {
  const n = text.trim();
  const { decimal, group } = numberMarks(language);
  if (decimal === '.') return dropGroupMarks(n, language, false);
  const at = n.lastIndexOf(decimal);
  if (at < 0) return group === '.' && n.split('.').length === 2 ? n : dropGroupMarks(n, language, true);
  const whole = n.slice(0, at);
  return `${whole.trim() === '' || /^[+-]$/.test(whole) ? whole : dropGroupMarks(whole, language, true)}.${n.slice(at + decimal.length)}`;
}

/** A number still being typed with its group marks removed and the language's decimal mark as a point. */
export function typingPointForm(text: string, language: string): string {
  const { decimal, group } = numberMarks(language);
  if (decimal === '.') return group === '.' ? text : stripGroupMarks(text, language);
  // A point after what cannot begin a run of thousands ("0.", "1234.") can only be the decimal point.
  const before = group === '.' && !text.includes(decimal) ? /^\s*[+-]?(\d*)\./.exec(text) : null;
  if (before && !/^[1-9]\d{0,2}$/.test(before[1]!)) return text;
  return stripGroupMarks(text, language).split(decimal).join('.');
}

/** Removes every group mark of the language (any white space when the mark is a space). */
export function stripGroupMarks(text: string, language: string): string {
  const { group } = numberMarks(language);
  return isSpaceMark(group) ? text.replace(/\s/gu, '') : ownApostrophes(text, language).split(group).join('');
}

// Making a formatter costs far more than using one, and a grid shows thousands of numbers a second.
const formatters = new Map<string, Intl.NumberFormat>();

function formatter(language: string, options: Intl.NumberFormatOptions): Intl.NumberFormat {
  const key = `${language}\u0001${JSON.stringify(options)}`;
  const known = formatters.get(key);
  if (known) return known;
  let made: Intl.NumberFormat;
  try {
    made = new Intl.NumberFormat(language, options);
  } catch {
    made = new Intl.NumberFormat('en', options);
  }
  formatters.set(key, made);
  return made;
}

/** A whole number in the language's digits and marks; a text payload is formatted digit for digit. */
export function formatWhole(payload: number | string | bigint, language: string, grouping = true): string {
  const f = formatter(language, { useGrouping: grouping, maximumFractionDigits: 0 });
  if (typeof payload === 'number') return f.format(payload);
  if (typeof payload === 'bigint') return f.format(payload);
  const t = payload.trim();
  return /^[+-]?\d+$/.test(t) ? f.format(BigInt(t)) : t;
}

/** A number with at most `places` decimals. */
export function formatNumber(value: number, language: string, places = 6, grouping = true): string {
  return formatter(language, { useGrouping: grouping, maximumFractionDigits: places }).format(value);
}

/** An exact decimal text with exactly `places` decimals, digit for digit. */
export function formatDecimalText(text: string, language: string, places: number, grouping = true): string {
  const f = formatter(language, { useGrouping: grouping, minimumFractionDigits: places, maximumFractionDigits: places });
  // Formatting a string keeps every digit of an exact decimal.
  return f.format(text as unknown as number);
}

/** The largest 64-bit integer in the language's style. */
export function largestWhole(language: string): string {
  return formatWhole('9223372036854775807', language);
}

/** A count with the group marks of the language: 12,345 or 12.345. */
export function formatCount(count: number | bigint, locale: string): string {
  return new Intl.NumberFormat(locale, { useGrouping: true }).format(count);
}
