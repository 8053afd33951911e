// Filling a letter's, a label's or a certificate's wording from a record: {ident} of a field of the table
// becomes the record's value; any other braces stay as written.
const identPattern = /^[A-Za-z0-9_]+$/;

/** Each "{...}" of the text, in order: where it opens, where it closes, and what stands between. */
export function* braces(text: string): Generator<{ open: number; close: number; inner: string }> {
  let at = 0;
  for (;;) {
    const open = text.indexOf('{', at);
    if (open < 0) return;
    const close = text.indexOf('}', open + 1);
    // A brace that nothing closes ends the scan: the rest stays as written.
    if (close < 0) return;
    yield { open, close, inner: text.slice(open + 1, close) };
    at = close + 1;
  }
}

/** The text with each pair of braces whose inside `swap` gives a replacement for replaced by it, braces and all. */
export function replaceBraces(text: string, swap: (inner: string) => string | null): string {
  let out = '';
  let at = 0;
  for (const b of braces(text)) {
    const to = swap(b.inner);
    if (to === null) continue;
    out += text.slice(at, b.open) + to;
    at = b.close + 1;
  }
  return out + text.slice(at);
}

/** The text with each {ident} naming a known field replaced by `valueOf(ident)`. */
export function mergeText(text: string, isField: (ident: string) => boolean, valueOf: (ident: string) => string): string {
  return replaceBraces(text, (name) => (identPattern.test(name) && isField(name) ? valueOf(name) : null));
}
