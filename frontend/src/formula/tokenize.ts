// Splits a formula into numbers, texts, names and symbols; positions count UTF-16 code units.
import { FormulaProblem } from './problem';

export type Token =
  { token: 'number'; mantissa: bigint; scale: number; at: number; end: number } | { token: 'text' | 'name' | 'symbol'; value: string; at: number; end: number };

/** Far beyond any formula a person writes by hand; the engine refuses longer ones too. */
export const MAX_FORMULA_LENGTH = 10000;

const TWO_CHARACTER_SYMBOLS = ['<=', '>=', '<>', '!='];
const ONE_CHARACTER_SYMBOLS = '(),+-*/&=<>';

/** White space as the engine trims it: Unicode's White_Space characters. */
export function isWhiteSpace(c: string): boolean {
  const p = c.codePointAt(0) ?? 0;
  return (
    (p >= 9 && p <= 13) ||
    p === 0x20 ||
    p === 0xa0 ||
    p === 0x1680 ||
    (p >= 0x2000 && p <= 0x200a) ||
    p === 0x2028 ||
    p === 0x2029 ||
    p === 0x202f ||
    p === 0x205f ||
    p === 0x3000 ||
    p === 0xfeff
  );
}

const NAME_START = /^[\p{L}_]$/u;
const NAME_REST = /^[\p{L}\p{N}_]$/u;

function isDigit(c: string | undefined): boolean {
  return c !== undefined && c >= '0' && c <= '9';
}

/** The UTF-16 position of the code point with the given index, or null when the text is shorter. */
function codePointOffset(text: string, index: number): number | null {
  let count = 0;
  let offset = 0;
  for (const c of text) {
    if (count === index) return offset;
    count += 1;
    offset += c.length;
  }
  return null;
}

// A quoted text or a bracketed name from just past its opening mark: the closing mark written
// twice stands for itself; without a closing mark the formula is refused at `at`.
function readClosed(text: string, from: number, closer: string, unclosed: string, at: number): { value: string; end: number } {
  let value = '';
  let i = from;
  for (;;) {
    if (i >= text.length) throw new FormulaProblem(unclosed, at);
    const d = text[i];
    if (d === closer) {
      if (text[i + 1] === closer) {
        value += closer;
        i += 2;
        continue;
      }
      return { value, end: i + 1 };
    }
    value += d;
    i += 1;
  }
}

export function tokenizeFormula(text: string): Token[] {
  const tooLongAt = text.length > MAX_FORMULA_LENGTH ? codePointOffset(text, MAX_FORMULA_LENGTH) : null;
  if (tooLongAt !== null) {
    throw new FormulaProblem(`this formula is too long: a formula can hold at most ${MAX_FORMULA_LENGTH} characters`, tooLongAt);
  }
  const tokens: Token[] = [];
  let i = 0;
  const charAt = (p: number): string | undefined => {
    const code = text.codePointAt(p);
    return code === undefined ? undefined : String.fromCodePoint(code);
  };
  while (i < text.length) {
    const c = charAt(i) ?? '';
    if (isWhiteSpace(c)) {
      i += c.length;
      continue;
    }
    const at = i;
    if (c === '"' || c === "'") {
      const read = readClosed(text, i + 1, c, 'this piece of text has no closing quote', at);
      i = read.end;
      tokens.push({ token: 'text', value: read.value, at, end: i });
      continue;
    }
    if (isDigit(c)) {
      let digits = '';
      let scale = 0;
      let point = false;
      while (i < text.length) {
        const d = text[i];
        if (isDigit(d)) {
          digits += d;
          if (point) scale += 1;
          i += 1;
        } else if (d === '.' && !point) {
          point = true;
          i += 1;
        } else {
          break;
        }
      }
      tokens.push({ token: 'number', mantissa: BigInt(digits), scale, at, end: i });
      continue;
    }
    if (c === '[') {
      const read = readClosed(text, i + 1, ']', "this field name has no closing ']'", at);
      i = read.end;
      tokens.push({ token: 'name', value: read.value, at, end: i });
      continue;
    }
    if (NAME_START.test(c)) {
      let value = c;
      i += c.length;
      for (;;) {
        const d = charAt(i);
        if (d === undefined || !NAME_REST.test(d)) break;
        value += d;
        i += d.length;
      }
      tokens.push({ token: 'name', value, at, end: i });
      continue;
    }
    const two = text.slice(i, i + 2);
    if (TWO_CHARACTER_SYMBOLS.includes(two)) {
      tokens.push({ token: 'symbol', value: two, at, end: i + 2 });
      i += 2;
      continue;
    }
    if (ONE_CHARACTER_SYMBOLS.includes(c)) {
      tokens.push({ token: 'symbol', value: c, at, end: i + 1 });
      i += 1;
      continue;
    }
    throw new FormulaProblem(`I do not know what '${c}' means here`, at);
  }
  return tokens;
}

/** How messages show a token: 125e-1 for 12.5, a text in double quotes, names and symbols as they are. */
export function describeToken(token: Token): string {
  if (token.token === 'number') return `${token.mantissa}e-${token.scale}`;
  if (token.token === 'text') return `"${token.value}"`;
  return token.value;
}
