// The ordinary functions: arity and kinds checked in argument order, then the value rule of each.
import { describeKind, isNumeric, isTextLike, scaleOf, type Kind } from './kinds';
import { comparablePair, compareValues, textForm, words, type Piece } from './piece';
import { FormulaProblem } from './problem';
import { dayOfText } from './dateText';
import { roundReal } from './realText';
import { pow10, roundedDivision, type Run, type RunValue } from './runValue';
import { asciiLower, asciiUpper, codePointLength, replaceAll, substr, trimSpaces } from './textRules';

export const FUNCTION_NAMES = [
  'IF',
  'ISBLANK',
  'UPPER',
  'LOWER',
  'TRIM',
  'LEFT',
  'RIGHT',
  'MID',
  'LENGTH',
  'REPLACE',
  'TEXT',
  'ROUND',
  'ABS',
  'MIN',
  'MAX',
  'YEAR',
  'MONTH',
  'DAY',
  'COUNTOF',
  'SUMOF',
  'AVERAGEOF',
  'LEASTOF',
  'GREATESTOF',
] as const;

export const SUMMARY_NAMES: readonly string[] = FUNCTION_NAMES.slice(18);

export function isSummaryName(name: string): boolean {
  return SUMMARY_NAMES.includes(name);
}

function arity(args: readonly Piece[], expected: number, name: string, at: number): void {
  if (args.length === expected) return;
  throw new FormulaProblem(`${name} takes ${expected} thing${expected === 1 ? '' : 's'} between its brackets, and this has ${args.length}`, at);
}

function arg(args: readonly Piece[], i: number): Piece {
  const piece = args[i];
  if (piece === undefined) throw new Error('argument count was checked');
  return piece;
}

function wholeNumber(piece: Piece, name: string, at: number): Run {
  if (piece.kind.name !== 'integer') {
    throw new FormulaProblem(`${name} needs a whole number of letters, and this is ${words(piece)}`, at);
  }
  return piece.run;
}

/** The kind two answers share, or null. */
export function commonKind(a: Kind, b: Kind): Kind | null {
  if (a.name === 'money' || b.name === 'money') {
    return a.name === 'money' && b.name === 'money' ? { name: 'money', scale: Math.max(scaleOf(a), scaleOf(b)) } : null;
  }
  if (a.name === b.name) return { name: a.name };
  if ((a.name === 'integer' && b.name === 'number') || (a.name === 'number' && b.name === 'integer')) return { name: 'number' };
  if ((a.name === 'text' && isTextLike(b)) || (b.name === 'text' && isTextLike(a))) return { name: 'text' };
  return null;
}

const text: Kind = { name: 'text' };
const integer: Kind = { name: 'integer' };

function textFunction(args: readonly Piece[], name: string, at: number, f: (t: string) => string): Piece {
  arity(args, 1, name, at);
  const t = textForm(arg(args, 0), name, at);
  return { kind: text, run: (c) => f(t(c)) };
}

function part(args: readonly Piece[], name: string, at: number, f: (t: string, a: number, b: number) => string, counts: number): Piece {
  arity(args, counts + 1, name, at);
  const t = textForm(arg(args, 0), name, at);
  const runs = args.slice(1).map((a) => wholeNumber(a, name, at));
  return {
    kind: text,
    run: (c) => {
      const s = t(c);
      const values = runs.map((r) => r(c));
      if (values.some((v) => typeof v !== 'number')) return null;
      const [a, b] = values as number[];
      return f(s, a ?? 0, b ?? 0);
    },
  };
}

function compileIf(args: readonly Piece[], at: number): Piece {
  arity(args, 3, 'IF', at);
  const test = arg(args, 0);
  const yes = arg(args, 1);
  const no = arg(args, 2);
  if (test.kind.name !== 'boolean') {
    throw new FormulaProblem(`the first thing in IF is a test, like ACTIVE = "Y", and this is ${words(test)}`, at);
  }
  const kind = commonKind(yes.kind, no.kind);
  if (kind === null) {
    throw new FormulaProblem(`IF has to give the same sort of answer either way, and these are ${words(yes)} and ${words(no)}`, at);
  }
  const pair = comparablePair(yes, no);
  if (pair === null) throw new FormulaProblem('IF has to give the same sort of answer either way', at);
  return { kind, run: (c) => (test.run(c) === true ? pair.left(c) : pair.right(c)) };
}

function compileMinMax(args: readonly Piece[], name: string, at: number): Piece {
  arity(args, 2, name, at);
  const a = arg(args, 0);
  const b = arg(args, 1);
  const pair = comparablePair(a, b);
  const kind = commonKind(a.kind, b.kind);
  if (pair === null || kind === null) {
    throw new FormulaProblem(`${name} compares two things of the same sort, and these are ${words(a)} and ${words(b)}`, at);
  }
  const least = name === 'MIN';
  return {
    kind,
    run: (c) => {
      const x = pair.left(c);
      const y = pair.right(c);
      if (x === null || y === null) return null;
      const order = compareValues(x, y);
      return (least ? order <= 0 : order >= 0) ? x : y;
    },
  };
}

function compileRound(args: readonly Piece[], at: number): Piece {
  if (args.length !== 1 && args.length !== 2) {
    throw new FormulaProblem('ROUND takes a number, and optionally how many places', at);
  }
  let places = 0;
  const second = args[1];
  if (second !== undefined) {
    const literal = second.literal;
    if (literal === undefined || literal.scale !== 0 || literal.mantissa < 0n || literal.mantissa > 9n) {
      throw new FormulaProblem('how many places to round to has to be a small whole number written into the formula', at);
    }
    places = Number(literal.mantissa);
  }
  const value = arg(args, 0);
  switch (value.kind.name) {
    case 'integer':
      return value;
    case 'number':
      return {
        kind: value.kind,
        run: (c) => {
          const x = value.run(c);
          return typeof x === 'number' ? roundReal(x, places) : null;
        },
      };
    case 'money': {
      const s = scaleOf(value.kind);
      if (places >= s) return value;
      const d = pow10(s - places);
      return {
        kind: value.kind,
        run: (c) => {
          const v = value.run(c);
          return typeof v === 'bigint' ? roundedDivision(v, d) * d : null;
        },
      };
    }
    default:
      throw new FormulaProblem(`ROUND needs a number, and this is ${words(value)}`, at);
  }
}

function compileDatePart(args: readonly Piece[], name: string, at: number): Piece {
  arity(args, 1, name, at);
  const value = arg(args, 0);
  if (value.kind.name !== 'text' && value.kind.name !== 'date' && value.kind.name !== 'timestamp') {
    throw new FormulaProblem(`${name} needs a date, and this is ${words(value)}`, at);
  }
  const which = name === 'YEAR' ? 'year' : name === 'MONTH' ? 'month' : 'day';
  return {
    kind: integer,
    run: (c) => {
      const v = value.run(c);
      const day = typeof v === 'string' ? dayOfText(v) : null;
      return day === null ? null : day[which];
    },
  };
}

function compileIsBlank(args: readonly Piece[], at: number): Piece {
  arity(args, 1, 'ISBLANK', at);
  const value = arg(args, 0);
  const textLike = isTextLike(value.kind);
  return {
    kind: { name: 'boolean' },
    run: (c) => {
      const v = value.run(c);
      if (v === null) return true;
      return textLike && typeof v === 'string' ? trimSpaces(v) === '' : false;
    },
  };
}

function compileAbs(args: readonly Piece[], at: number): Piece {
  arity(args, 1, 'ABS', at);
  const value = arg(args, 0);
  if (!isNumeric(value.kind)) throw new FormulaProblem(`ABS needs a number, and this is ${describeKind(value.kind)}`, at);
  return {
    kind: value.kind,
    run: (c): RunValue => {
      const v = value.run(c);
      if (typeof v === 'bigint') return v < 0n ? -v : v;
      return typeof v === 'number' ? Math.abs(v) : null;
    },
  };
}

const TODAY_MESSAGE =
  "a calculation cannot use today's date: it would have to be worked out afresh every day, and a report printed last week would no longer say what it said. Put the date in a field instead — a field can start out holding the day the record was made.";

/** The piece of an ordinary function call with its compiled arguments; `name` is upper-cased. */
export function applyFunction(name: string, args: readonly Piece[], at: number): Piece {
  switch (name) {
    case 'IF':
      return compileIf(args, at);
    case 'ISBLANK':
      return compileIsBlank(args, at);
    case 'UPPER':
      return textFunction(args, name, at, asciiUpper);
    case 'LOWER':
      return textFunction(args, name, at, asciiLower);
    case 'TRIM':
      return textFunction(args, name, at, trimSpaces);
    case 'LEFT':
      return part(args, name, at, (t, n) => substr(t, 1, n), 1);
    case 'RIGHT':
      return part(args, name, at, (t, n) => substr(t, Math.max(codePointLength(t) - n + 1, 1), n), 1);
    case 'MID':
      return part(args, name, at, (t, s, n) => substr(t, s, n), 2);
    case 'LENGTH': {
      arity(args, 1, name, at);
      const t = textForm(arg(args, 0), name, at);
      return { kind: integer, run: (c) => codePointLength(t(c)) };
    }
    case 'REPLACE': {
      arity(args, 3, name, at);
      const [t, a, b] = args.map((p) => textForm(p, name, at));
      if (t === undefined || a === undefined || b === undefined) throw new Error('argument count was checked');
      return { kind: text, run: (c) => replaceAll(t(c), a(c), b(c)) };
    }
    case 'TEXT':
      return textFunction(args, name, at, (t) => t);
    case 'ROUND':
      return compileRound(args, at);
    case 'ABS':
      return compileAbs(args, at);
    case 'MIN':
    case 'MAX':
      return compileMinMax(args, name, at);
    case 'YEAR':
    case 'MONTH':
    case 'DAY':
      return compileDatePart(args, name, at);
    case 'NOW':
    case 'TODAY':
      throw new FormulaProblem(TODAY_MESSAGE, at);
    default:
      throw new FormulaProblem(`I do not know a function called '${name}'. There is ${FUNCTION_NAMES.join(', ')}.`, at);
  }
}
