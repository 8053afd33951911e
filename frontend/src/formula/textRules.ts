// SQLite's text rules that the text functions follow, on code points.

/** SQLite's substr(t, p, q). */
export function substr(text: string, start: number, length: number): string {
  const chars = Array.from(text);
  let p1 = Math.trunc(start);
  let p2 = Math.trunc(length);
  const negative = p2 < 0;
  if (negative) p2 = -p2;
  if (p1 < 0) {
    p1 += chars.length;
    if (p1 < 0) {
      p2 += p1;
      if (p2 < 0) p2 = 0;
      p1 = 0;
    }
  } else if (p1 > 0) {
    p1 -= 1;
  } else if (p2 > 0) {
    p2 -= 1;
  }
  if (negative) {
    p1 -= p2;
    if (p1 < 0) {
      p2 += p1;
      p1 = 0;
    }
  }
  return chars.slice(p1, p1 + Math.max(p2, 0)).join('');
}

export function codePointLength(text: string): number {
  let n = 0;
  for (const _ of text) n += 1;
  return n;
}

export function asciiUpper(text: string): string {
  return text.replace(/[a-z]+/g, (s) => s.toUpperCase());
}

export function asciiLower(text: string): string {
  return text.replace(/[A-Z]+/g, (s) => s.toLowerCase());
}

export function trimSpaces(text: string): string {
  return text.replace(/^ +| +$/g, '');
}

export function replaceAll(text: string, from: string, to: string): string {
  return from === '' ? text : text.split(from).join(to);
}
