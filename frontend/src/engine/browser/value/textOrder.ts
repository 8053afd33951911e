// Texts in the order the host sorts its names and keys: UTF-8 bytes, one by one.
const utf8 = new TextEncoder();

/** UTF-8 byte order, which is the order of UTF-16 code units unless a surrogate is met. */
export function byBytes(a: string, b: string): number {
  if (!/[\ud800-\udfff]/.test(a + b)) return a < b ? -1 : a > b ? 1 : 0;
  const x = utf8.encode(a);
  const y = utf8.encode(b);
  for (let i = 0; i < Math.min(x.length, y.length); i++) if (x[i] !== y[i]) return x[i]! - y[i]!;
  return x.length - y.length;
}
