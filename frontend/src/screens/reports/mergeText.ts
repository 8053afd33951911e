// Filling a letter's, a label's or a certificate's wording from a record: {ident} of a field of the table
// becomes the record's value; any other braces stay as written.
const identPattern = /^[A-Za-z0-9_]+$/;

/** The text with each {ident} naming a known field replaced by `valueOf(ident)`. */
export function mergeText(text: string, isField: (ident: string) => boolean, valueOf: (ident: string) => string): string {
  let out = '';
  let at = 0;
  for (;;) {
    const open = text.indexOf('{', at);
    if (open < 0) break;
    const close = text.indexOf('}', open + 1);
    // A brace that nothing closes ends the scan: the rest stays as written.
    if (close < 0) break;
    const name = text.slice(open + 1, close);
    out += text.slice(at, open);
    out += identPattern.test(name) && isField(name) ? valueOf(name) : text.slice(open, close + 1);
    at = close + 1;
  }
  return out + text.slice(at);
}
