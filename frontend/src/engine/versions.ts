// Versions of Velkora as a desk and its host tell them each other, read as the engine reads them.

export type DeskVersion = readonly [number, number, number];

const u32Max = 4294967295;

/** Three pieces of ASCII digits joined by "."; each fits in 32 bits; nothing is trimmed. */
export function parseDeskVersion(text: string): DeskVersion | null {
  const pieces = text.split('.');
  if (pieces.length !== 3) return null;
  const numbers: number[] = [];
  for (const piece of pieces) {
    if (!/^[0-9]+$/.test(piece)) return null;
    const n = Number(piece);
    if (n > u32Max) return null;
    numbers.push(n);
  }
  return [numbers[0], numbers[1], numbers[2]];
}

export function formatDeskVersion(v: DeskVersion): string {
  return `${v[0]}.${v[1]}.${v[2]}`;
}

/** Negative when a comes first, zero when equal, positive when a is later. */
export function compareDeskVersions(a: DeskVersion, b: DeskVersion): number {
  for (let i = 0; i < 3; i++) {
    if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

export const v = {
  v141: [1, 4, 1],
  v150: [1, 5, 0],
  v160: [1, 6, 0],
  v170: [1, 7, 0],
  v171: [1, 7, 1],
  v172: [1, 7, 2],
  v173: [1, 7, 3],
  v174: [1, 7, 4],
  v175: [1, 7, 5],
} as const satisfies Record<string, DeskVersion>;

/** This program's version, the one this page's engine answers as its own. */
export const ownDeskVersion: DeskVersion = v.v175;

/** A host that sent nothing, something unreadable or something below 1.4.1 is taken for 1.4.1. */
export function settleHostVersion(sent: string | null | undefined): DeskVersion {
  const parsed = sent == null ? null : parseDeskVersion(sent);
  if (!parsed || compareDeskVersions(parsed, v.v141) < 0) return v.v141;
  return parsed;
}

/** A desk that sent nothing or something unreadable is taken for 1.6.0. */
export function settleDeskVersion(sent: string | null | undefined): DeskVersion {
  return (sent == null ? null : parseDeskVersion(sent)) ?? v.v160;
}
