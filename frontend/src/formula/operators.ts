// The infix operators: each checks its two operands' kinds and builds the function that works it out.
import { describeKind, scaleOf, type Kind } from './kinds';
import { comparablePair, compareValues, textForm, words, rescaleRun, type Piece } from './piece';
import { FormulaProblem } from './problem';
import { shiftDate } from './dateText';
import { pow10, roundedDivision, type Run, type RunValue } from './runValue';

const TWO_63 = 2 ** 63;

/** Whole-number results beyond 64 bits are null, as the engine's results are. */
function wholeResult(x: number): number | null {
  return x >= TWO_63 || x < -TWO_63 ? null : x;
}

function worksOnNumbers(op: string, l: Piece, r: Piece, at: number): FormulaProblem {
  return new FormulaProblem(`'${op}' works on numbers, and this is ${words(l)} and ${words(r)}`, at);
}

function both<T extends RunValue>(l: Run, r: Run, is: (v: RunValue) => v is T, f: (a: T, b: T) => RunValue): Run {
  return (c) => {
    const a = l(c);
    const b = r(c);
    return is(a) && is(b) ? f(a, b) : null;
  };
}

const isNumber = (v: RunValue): v is number => typeof v === 'number';
const isBig = (v: RunValue): v is bigint => typeof v === 'bigint';

function numberArithmetic(op: string, l: Piece, r: Piece): Piece {
  const whole = l.kind.name === 'integer' && r.kind.name === 'integer';
  const f = (a: number, b: number): number => (op === '+' ? a + b : op === '-' ? a - b : a * b);
  return {
    kind: { name: whole ? 'integer' : 'number' },
    run: both(l.run, r.run, isNumber, whole ? (a, b) => wholeResult(f(a, b)) : f),
  };
}

function dateShift(date: Run, days: Run, subtract: boolean): Piece {
  return {
    kind: { name: 'date' },
    run: (c) => {
      const d = date(c);
      const n = days(c);
      return typeof d === 'string' && typeof n === 'number' ? shiftDate(d, subtract ? -n : n) : null;
    },
  };
}

function addOrSubtract(op: string, l: Piece, r: Piece, at: number): Piece {
  const L = l.kind.name;
  const R = r.kind.name;
  if (L === 'text' || R === 'text') throw new FormulaProblem(`use '&' to join text together, not '${op}'`, at);
  if ((L === 'integer' && R === 'money') || (L === 'money' && (R === 'integer' || R === 'number')) || (L === 'number' && R === 'money')) {
    throw new FormulaProblem('an amount can only be added to another amount. To take a share of it, multiply by a number instead.', at);
  }
  if (L === 'integer' && R === 'date') {
    if (op === '+') return dateShift(r.run, l.run, false);
    throw worksOnNumbers(op, l, r, at);
  }
  if (L === 'date') {
    if (R === 'integer') return dateShift(l.run, r.run, op === '-');
    throw worksOnNumbers(op, l, r, at);
  }
  if (L === 'money' && R === 'money') {
    const s = Math.max(scaleOf(l.kind), scaleOf(r.kind));
    const a = rescaleRun(l.run, scaleOf(l.kind), s);
    const b = rescaleRun(r.run, scaleOf(r.kind), s);
    return { kind: { name: 'money', scale: s }, run: both(a, b, isBig, (x, y) => (op === '+' ? x + y : x - y)) };
  }
  if (!['integer', 'number'].includes(L) || !['integer', 'number'].includes(R)) throw worksOnNumbers(op, l, r, at);
  return numberArithmetic(op, l, r);
}

function multiplyMoney(amount: Piece, by: Piece, at: number): Piece {
  const kind: Kind = { name: 'money', scale: scaleOf(amount.kind) };
  const literal = by.literal;
  if (literal !== undefined && literal.scale > 0) {
    const p = pow10(literal.scale);
    return {
      kind,
      run: (c) => {
        const v = amount.run(c);
        return isBig(v) ? roundedDivision(v * literal.mantissa, p) : null;
      },
    };
  }
  if (literal !== undefined) {
    return {
      kind,
      run: (c) => {
        const v = amount.run(c);
        return isBig(v) ? v * literal.mantissa : null;
      },
    };
  }
  if (by.kind.name === 'integer') {
    return {
      kind,
      run: both(
        amount.run,
        by.run,
        (v): v is bigint | number => isBig(v) || isNumber(v),
        (v, n) => (isBig(v) && isNumber(n) && Number.isFinite(n) ? v * BigInt(Math.trunc(n)) : null),
      ),
    };
  }
  throw new FormulaProblem('an amount can be multiplied by a whole number or by a rate written into the formula, like 1.075 — not by a field of decimals.', at);
}

function multiplyValues(op: string, l: Piece, r: Piece, at: number): Piece {
  const plain = (k: Kind): boolean => k.name === 'integer' || k.name === 'number';
  if (l.kind.name === 'money') {
    if (plain(r.kind)) return multiplyMoney(l, r, at);
    if (r.kind.name === 'money') throw new FormulaProblem('an amount cannot be multiplied by another amount. Multiply it by a number.', at);
    throw worksOnNumbers(op, l, r, at);
  }
  if (r.kind.name === 'money') {
    if (plain(l.kind)) return multiplyMoney(r, l, at);
    throw worksOnNumbers(op, l, r, at);
  }
  if (plain(l.kind) && plain(r.kind)) return numberArithmetic(op, l, r);
  throw worksOnNumbers(op, l, r, at);
}

function quotient(a: number, b: number): number | null {
  return b === 0 ? null : a / b;
}

function divideValues(op: string, l: Piece, r: Piece, at: number): Piece {
  const plain = (k: Kind): boolean => k.name === 'integer' || k.name === 'number';
  const number: Kind = { name: 'number' };
  if (plain(l.kind) && plain(r.kind)) return { kind: number, run: both(l.run, r.run, isNumber, quotient) };
  if (plain(l.kind) && r.kind.name === 'money') {
    const p = 10 ** scaleOf(r.kind);
    return {
      kind: number,
      run: (c) => {
        const a = l.run(c);
        const b = r.run(c);
        return isNumber(a) && isBig(b) ? quotient(a * p, Number(b)) : null;
      },
    };
  }
  if (l.kind.name === 'money' && plain(r.kind)) {
    const literal = r.literal;
    if (literal === undefined) {
      throw new FormulaProblem('an amount can be divided by a number written into the formula, like 2 or 1.5, but not by another field.', at);
    }
    if (literal.mantissa === 0n) throw new FormulaProblem('nothing can be divided by nought', at);
    const p = pow10(literal.scale);
    return {
      kind: { name: 'money', scale: scaleOf(l.kind) },
      run: (c) => {
        const v = l.run(c);
        return isBig(v) ? roundedDivision(v * p, literal.mantissa) : null;
      },
    };
  }
  if (l.kind.name === 'money' && r.kind.name === 'money') {
    const s = Math.max(scaleOf(l.kind), scaleOf(r.kind));
    const a = rescaleRun(l.run, scaleOf(l.kind), s);
    const b = rescaleRun(r.run, scaleOf(r.kind), s);
    return { kind: number, run: both(a, b, isBig, (x, y) => quotient(Number(x), Number(y))) };
  }
  throw worksOnNumbers(op, l, r, at);
}

function compare(op: string, l: Piece, r: Piece, at: number): Piece {
  const pair = comparablePair(l, r);
  if (pair === null) {
    throw new FormulaProblem(`${describeKind(l.kind)} cannot be compared with ${describeKind(r.kind)}`, at);
  }
  const test = (n: number): boolean => {
    switch (op) {
      case '=':
        return n === 0;
      case '<>':
      case '!=':
        return n !== 0;
      case '<':
        return n < 0;
      case '<=':
        return n <= 0;
      case '>':
        return n > 0;
      default:
        return n >= 0;
    }
  };
  return {
    kind: { name: 'boolean' },
    run: (c) => {
      const a = pair.left(c);
      const b = pair.right(c);
      return a === null || b === null ? null : test(compareValues(a, b));
    },
  };
}

function logic(op: string, l: Piece, r: Piece, at: number): Piece {
  for (const side of [l, r]) {
    if (side.kind.name !== 'boolean') {
      throw new FormulaProblem(`'${op}' joins two yes-or-no tests, and this is ${words(side)}`, at);
    }
  }
  const decisive = op === 'or';
  return {
    kind: { name: 'boolean' },
    run: (c) => {
      const a = l.run(c);
      const b = r.run(c);
      if (a === decisive || b === decisive) return decisive;
      if (a === null || b === null) return null;
      return !decisive;
    },
  };
}

/** The piece of two operands joined by an operator (a symbol, or "and" / "or"). */
export function combineBinary(op: string, l: Piece, r: Piece, at: number): Piece {
  switch (op) {
    case 'and':
    case 'or':
      return logic(op, l, r, at);
    case '&': {
      const a = textForm(l, '&', at);
      const b = textForm(r, '&', at);
      return { kind: { name: 'text' }, run: (c) => a(c) + b(c) };
    }
    case '+':
    case '-':
      return addOrSubtract(op, l, r, at);
    case '*':
      return multiplyValues(op, l, r, at);
    case '/':
      return divideValues(op, l, r, at);
    default:
      return compare(op, l, r, at);
  }
}

/** Unary minus keeps the kind; whole numbers that leave 64 bits are null. */
export function negate(operand: Piece): Piece {
  const run = operand.run;
  const whole = operand.kind.name === 'integer';
  const literal = operand.literal ? { mantissa: -operand.literal.mantissa, scale: operand.literal.scale } : undefined;
  const negated: Run = (c) => {
    const v = run(c);
    if (typeof v === 'bigint') return -v;
    if (typeof v === 'number') return whole ? wholeResult(-v) : -v;
    return null;
  };
  return literal ? { kind: operand.kind, literal, run: negated } : { kind: operand.kind, run: negated };
}
