// One compiled piece of a formula, and the shared forms operators and functions bring pieces into.
import { describeKind, isTextLike, scaleOf, type Kind } from './kinds';
import { FormulaProblem } from './problem';
import { pow10, rescale, textOf, type Run, type RunValue } from './runValue';

/** A number written into the formula: mantissa and how many of its digits follow the point. */
export interface Literal {
  mantissa: bigint;
  scale: number;
}

export interface Piece {
  kind: Kind;
  literal?: Literal;
  run: Run;
}

export function words(piece: Piece): string {
  return describeKind(piece.kind);
}

/** A written number exactly at an amount's scale, or null when it has more places than that. */
export function rescaleLiteral(literal: Literal, scale: number): bigint | null {
  if (literal.scale > scale) {
    const p = pow10(literal.scale - scale);
    return literal.mantissa % p === 0n ? literal.mantissa / p : null;
  }
  return literal.mantissa * pow10(scale - literal.scale);
}

export function rescaleRun(run: Run, from: number, to: number): Run {
  if (from === to) return run;
  return (c) => {
    const v = run(c);
    return typeof v === 'bigint' ? rescale(v, from, to) : null;
  };
}

export interface Pair {
  left: Run;
  right: Run;
  /** The scale both sides share when they are amounts. */
  scale: number;
}

const constant =
  (v: bigint): Run =>
  () =>
    v;

function isWholeOrNumber(kind: Kind): boolean {
  return kind.name === 'integer' || kind.name === 'number';
}

/** Two pieces brought to values that compare with each other, or null when they cannot be compared. */
export function comparablePair(l: Piece, r: Piece): Pair | null {
  if (l.kind.name === 'money') {
    const s = scaleOf(l.kind);
    if (isWholeOrNumber(r.kind)) {
      const exact = r.literal ? rescaleLiteral(r.literal, s) : null;
      return exact === null ? null : { left: l.run, right: constant(exact), scale: s };
    }
    if (r.kind.name === 'money') {
      const to = Math.max(s, scaleOf(r.kind));
      return { left: rescaleRun(l.run, s, to), right: rescaleRun(r.run, scaleOf(r.kind), to), scale: to };
    }
    return null;
  }
  if (r.kind.name === 'money') {
    const s = scaleOf(r.kind);
    const exact = isWholeOrNumber(l.kind) && l.literal ? rescaleLiteral(l.literal, s) : null;
    return exact === null ? null : { left: constant(exact), right: r.run, scale: s };
  }
  const comparable = (isWholeOrNumber(l.kind) && isWholeOrNumber(r.kind)) || l.kind.name === r.kind.name || (isTextLike(l.kind) && isTextLike(r.kind));
  return comparable ? { left: l.run, right: r.run, scale: 0 } : null;
}

/** Orders two non-null values of a comparable pair: negative, zero or positive. */
export function compareValues(a: RunValue, b: RunValue): number {
  if (typeof a === 'string' && typeof b === 'string') return a < b ? -1 : a > b ? 1 : 0;
  if (typeof a === 'bigint' && typeof b === 'bigint') return a < b ? -1 : a > b ? 1 : 0;
  const x = Number(a);
  const y = Number(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

/** A piece as text for joining, refusing a yes-or-no answer with a message naming `name`. */
export function textForm(piece: Piece, name: string, at: number): (c: Parameters<Run>[0]) => string {
  if (piece.kind.name === 'boolean') {
    throw new FormulaProblem(`'${name}' joins text, and a yes-or-no answer is not text yet. Try IF(this, "Yes", "No").`, at);
  }
  const { run, kind } = piece;
  return (c) => textOf(run(c), kind);
}
