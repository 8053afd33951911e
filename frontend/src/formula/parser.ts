// The precedence-climbing parser: every rule returns a typed piece that can work its value out.
import { findFormulaField, isWorkedOut, kindOfFieldType } from './kinds';
import { applyFunction, isSummaryName } from './calls';
import { combineBinary, negate } from './operators';
import { words, type Piece } from './piece';
import { FormulaProblem, noSuchFieldProblem } from './problem';
import { readValue } from './runValue';
import { pushOnce, type ParserState } from './scope';
import { compileSummary } from './relatedSummaries';
import { describeToken, type Token } from './tokenize';

/** Levels of brackets, unary operators, right operands and call arguments; the engine refuses deeper too. */
export const MAX_FORMULA_DEPTH = 100;

export function operatorPower(text: string): number | null {
  switch (text) {
    case 'or':
      return 1;
    case 'and':
      return 2;
    case '=':
    case '<>':
    case '!=':
    case '<':
    case '<=':
    case '>':
    case '>=':
      return 3;
    case '&':
      return 4;
    case '+':
    case '-':
      return 5;
    case '*':
    case '/':
      return 6;
    default:
      return null;
  }
}

function peek(state: ParserState): Token | undefined {
  return state.tokens[state.at];
}

function lastAt(state: ParserState): number {
  return state.tokens[state.tokens.length - 1]?.at ?? 0;
}

function isSymbol(token: Token | undefined, symbol: string): boolean {
  return token !== undefined && token.token === 'symbol' && token.value === symbol;
}

export function expectSymbol(state: ParserState, symbol: string): void {
  const next = peek(state);
  if (next === undefined) throw new FormulaProblem(`this needs a '${symbol}' after it`, lastAt(state));
  state.at += 1;
  if (!isSymbol(next, symbol)) {
    throw new FormulaProblem(`I expected '${symbol}' and found '${describeToken(next)}'`, next.at);
  }
}

export function parseExpression(state: ParserState, minPower: number): Piece {
  let left = parseUnary(state);
  for (;;) {
    const next = peek(state);
    if (next === undefined) return left;
    let op: string;
    if (next.token === 'symbol') op = next.value;
    else if (next.token === 'name') op = next.value.toLowerCase();
    else return left;
    const power = operatorPower(op);
    if (power === null || power < minPower) return left;
    state.at += 1;
    const right = parseExpression(state, power + 1);
    left = combineBinary(op, left, right, next.at);
  }
}

function parseUnary(state: ParserState): Piece {
  state.depth += 1;
  try {
    const next = peek(state);
    if (state.depth > MAX_FORMULA_DEPTH) {
      throw new FormulaProblem(`this formula nests too deeply: a formula can go at most ${MAX_FORMULA_DEPTH} levels deep`, next?.at ?? lastAt(state));
    }
    if (isSymbol(next, '-') && next !== undefined) {
      state.at += 1;
      const operand = parseUnary(state);
      const k = operand.kind.name;
      if (k !== 'integer' && k !== 'number' && k !== 'money') {
        throw new FormulaProblem(`'-' needs a number, and this is ${words(operand)}`, next.at);
      }
      return negate(operand);
    }
    if (next !== undefined && next.token === 'name' && next.value.toLowerCase() === 'not') {
      state.at += 1;
      const operand = parseUnary(state);
      if (operand.kind.name !== 'boolean') {
        throw new FormulaProblem(`'not' needs a yes-or-no test, and this is ${words(operand)}`, next.at);
      }
      const run = operand.run;
      return {
        kind: { name: 'boolean' },
        run: (c) => {
          const v = run(c);
          return typeof v === 'boolean' ? !v : null;
        },
      };
    }
    return parsePrimary(state);
  } finally {
    state.depth -= 1;
  }
}

function decimalText(mantissa: bigint, scale: number): string {
  const digits = mantissa.toString().padStart(scale + 1, '0');
  return `${digits.slice(0, digits.length - scale)}.${digits.slice(digits.length - scale)}`;
}

function fieldReference(state: ParserState, name: string, at: number): Piece {
  const table = state.scope.table;
  const field = findFormulaField(table, name);
  if (field === undefined) throw noSuchFieldProblem(name, table.display_name, at);
  if (isWorkedOut(field) && !state.scope.readsWorkedOut) {
    throw new FormulaProblem(`'${field.display_name}' is worked out from other fields, so a formula cannot use it. Write out what it says instead.`, at, {
      key: 'formula.workedOut',
      params: { field: field.display_name },
    });
  }
  pushOnce(state.uses, field.ident);
  const kind = kindOfFieldType(field.field_type);
  const ident = field.ident;
  return { kind, run: (c) => readValue(c.record[ident], kind) };
}

function readArguments(state: ParserState, name: string, at: number): Piece[] {
  const args: Piece[] = [];
  if (isSymbol(peek(state), ')')) {
    state.at += 1;
    return args;
  }
  for (;;) {
    args.push(parseExpression(state, 0));
    const after = peek(state);
    if (after === undefined) throw new FormulaProblem(`${name} has no closing ')'`, at);
    state.at += 1;
    if (isSymbol(after, ',')) continue;
    if (isSymbol(after, ')')) return args;
    throw new FormulaProblem(`I expected ',' or ')' in ${name} and found '${describeToken(after)}'`, after.at);
  }
}

function compileCall(state: ParserState, written: string, at: number): Piece {
  const name = written.toUpperCase();
  if (isSummaryName(name)) return compileSummary(state, name, at, expectSymbol);
  const args = readArguments(state, name, at);
  return applyFunction(name, args, at);
}

function parsePrimary(state: ParserState): Piece {
  const token = peek(state);
  if (token === undefined) throw new FormulaProblem('the formula stops before it says anything', lastAt(state));
  state.at += 1;
  switch (token.token) {
    case 'text': {
      const value = token.value;
      return { kind: { name: 'text' }, run: () => value };
    }
    case 'number': {
      const literal = { mantissa: token.mantissa, scale: token.scale };
      const value = token.scale === 0 ? Number(token.mantissa) : Number(decimalText(token.mantissa, token.scale));
      return { kind: { name: token.scale === 0 ? 'integer' : 'number' }, literal, run: () => value };
    }
    case 'name': {
      if (isSymbol(peek(state), '(')) {
        state.at += 1;
        return compileCall(state, token.value, token.at);
      }
      const lower = token.value.toLowerCase();
      if (lower === 'true' || lower === 'false') {
        const value = lower === 'true';
        return { kind: { name: 'boolean' }, run: () => value };
      }
      return fieldReference(state, token.value, token.at);
    }
    case 'symbol':
      break;
  }
  if (token.value === '(') {
    // Unlike the engine, brackets keep a written number written: (2) still counts as 2.
    const inner = parseExpression(state, 0);
    expectSymbol(state, ')');
    return inner;
  }
  throw new FormulaProblem(`a formula cannot start with '${token.value}'`, token.at);
}
