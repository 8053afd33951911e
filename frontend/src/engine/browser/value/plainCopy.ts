// A deep copy of plain data (objects, arrays, texts, numbers, big integers), also of the page's
// reactive proxies, which the browser's structured clone refuses.
export function plainCopy<T>(value: T): T {
  if (value === null || typeof value !== 'object') return value;
  if (Array.isArray(value)) return value.map((v) => plainCopy(v)) as T;
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(value)) out[k] = plainCopy(v);
  return out as T;
}
