// Whole numbers of the engine (signed 64-bit) on a page whose numbers are exact only to 2^53.

const lowest = -(2n ** 63n);
const highest = 2n ** 63n - 1n;

/** True when the trimmed text is a whole number within the signed 64-bit range; empty reads as 0. */
export function wholeInRange(text: string): boolean {
  const t = text.trim();
  if (t === '') return true;
  if (!/^[+-]?\d+$/.test(t)) return false;
  const n = BigInt(t);
  return n >= lowest && n <= highest;
}

/** The trimmed text as a number when it is a safe whole number, else its canonical decimal text. */
export function wholeFromTyped(text: string): number | string {
  const t = text.trim();
  if (!/^[+-]?\d+$/.test(t)) throw new Error(`${t} is not a whole number`);
  const n = BigInt(t);
  if (n <= BigInt(Number.MAX_SAFE_INTEGER) && n >= -BigInt(Number.MAX_SAFE_INTEGER)) return Number(n);
  return n.toString();
}

/** An integer payload as text. */
export function wholeText(payload: number | string | bigint): string {
  if (typeof payload === 'string') return payload.trim();
  if (typeof payload === 'bigint') return payload.toString();
  return Number.isInteger(payload) ? BigInt(payload).toString() : String(payload);
}

/** An integer payload as a number (rounded when beyond 2^53). */
export function wholeNumber(payload: number | string | bigint): number {
  return typeof payload === 'number' ? payload : Number(payload);
}

/** An integer payload as an exact whole number. */
export function wholeBig(payload: number | string | bigint): bigint {
  if (typeof payload === 'bigint') return payload;
  if (typeof payload === 'number') return BigInt(Math.trunc(payload));
  return BigInt(payload.trim());
}
