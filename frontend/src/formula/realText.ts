// SQLite's way of turning a real number into text, and of rounding one, done exactly with bigints.

export interface Decoded {
  /** Significant digits, no leading zeros. */
  digits: string;
  /** Digits before the decimal point: |x| is about 0.digits times 10 to this power. */
  point: number;
}

/** |x| as d times 2^c with d a 64-bit integer whose top bit is set. */
function binary(x: number): { d: bigint; c: number } {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, Math.abs(x));
  const bits = view.getBigUint64(0);
  const exponent = Number((bits >> 52n) & 0x7ffn);
  let m = bits & ((1n << 52n) - 1n);
  let c: number;
  if (exponent === 0) {
    c = -1074;
  } else {
    m |= 1n << 52n;
    c = exponent - 1075;
  }
  while (m < 1n << 63n) {
    m <<= 1n;
    c -= 1;
  }
  return { d: m, c };
}

/** The leading decimal digits of a finite, non-zero |x|, the digits beyond them cut off. */
export function decodeReal(x: number): Decoded {
  const { d, c } = binary(x);
  const f = 17 - Math.floor(((c + 63) * 78913) / 262144);
  let num = d;
  let den = 1n;
  if (f >= 0) num *= 10n ** BigInt(f);
  else den *= 10n ** BigInt(-f);
  if (c >= 0) num <<= BigInt(c);
  else den <<= BigInt(-c);
  // Cut, not rounded: the digits past the 17th decide the rounding below.
  const n = num / den;
  const digits = n.toString();
  return { digits, point: digits.length - f };
}

/** Rounds the digits to `keep`, halves up, carrying into a new leading 1. */
function roundDigits(decoded: Decoded, keep: number): Decoded {
  const { digits, point } = decoded;
  if (keep >= digits.length) return decoded;
  const kept = digits.slice(0, keep);
  if ((digits[keep] ?? '0') < '5') return { digits: kept, point };
  const up = (BigInt(kept === '' ? '0' : kept) + 1n).toString();
  if (up.length > keep) return { digits: up, point: point + 1 };
  return { digits: up.padStart(keep, '0'), point };
}

function sameNumber(digits: string, point: number, x: number): boolean {
  return Number(`${digits}e${point - digits.length}`) === Math.abs(x);
}

function significant(x: number): Decoded {
  let decoded = decodeReal(x);
  const { digits, point } = decoded;
  if (digits.length > 17) {
    let keep = 17;
    if (digits[15] === '9' && digits[14] === '9') {
      let k = 15;
      while (k > 0 && digits[k - 1] === '9') k -= 1;
      const raised = (BigInt(digits.slice(0, k) || '0') + 1n).toString();
      if (sameNumber(raised, point + (raised.length - k), x)) keep = k + 1;
    } else if (point >= digits.length || (digits[13] === '0' && digits[14] === '0' && digits[15] === '0')) {
      let k = 13;
      while (k > 0 && digits[k - 1] === '0') k -= 1;
      if (k > 0 && sameNumber(digits.slice(0, k), point, x)) keep = k + 1;
    }
    decoded = roundDigits(decoded, keep);
  }
  let end = decoded.digits.length;
  while (end > 1 && decoded.digits[end - 1] === '0') end -= 1;
  return { digits: decoded.digits.slice(0, end), point: decoded.point };
}

/** What SQLite gives when it turns a real number into text. */
export function realText(x: number): string {
  if (Number.isNaN(x)) return '';
  if (x === Infinity) return 'Inf';
  if (x === -Infinity) return '-Inf';
  if (x === 0) return '0.0';
  const sign = x < 0 ? '-' : '';
  const { digits, point } = significant(x);
  const o = point - 1;
  if (o < -4 || o > 16) {
    const rest = digits.slice(1, 17);
    const e = Math.abs(o).toString().padStart(2, '0');
    return `${sign}${digits[0]}.${rest === '' ? '0' : rest}e${o < 0 ? '-' : '+'}${e}`;
  }
  const whole = point <= 0 ? '0' : digits.slice(0, point).padEnd(point, '0');
  let fraction = point < 0 ? '0'.repeat(-point) + digits : digits.slice(Math.max(point, 0));
  fraction = fraction.slice(0, 16 - o).replace(/0+$/, '');
  return `${sign}${whole}.${fraction === '' ? '0' : fraction}`;
}

/** SQLite's round(x, places) for a real number. */
export function roundReal(x: number, places: number): number {
  if (!Number.isFinite(x) || x < -4503599627370496 || x > 4503599627370496) return x;
  if (places === 0) return Math.trunc(x + (x < 0 ? -0.5 : 0.5));
  if (x === 0) return x;
  let decoded = decodeReal(x);
  let keep = decoded.point + places;
  if (keep === 0 && (decoded.digits[0] ?? '0') >= '5') {
    decoded = { digits: `0${decoded.digits}`, point: decoded.point + 1 };
    keep = 1;
  }
  if (keep > 0 && (keep < decoded.digits.length || decoded.digits.length > 20)) {
    decoded = roundDigits(decoded, Math.min(keep, 20));
  }
  const { digits, point } = decoded;
  const whole = point <= 0 ? '0' : digits.slice(0, point).padEnd(point, '0');
  let fraction = '';
  for (let i = point; i < point + places; i += 1) fraction += i < 0 ? '0' : (digits[i] ?? '0');
  const value = Number(`${whole}.${fraction}`);
  return x < 0 ? -value : value;
}
