// The entry points: compile a formula for a table, or check it and get a message to show.
import type { FieldType, Said, TableDef, Value } from '../wire/protocol';
import { describeKind, fieldTypeOfKind, type Kind } from './kinds';
import { parseExpression } from './parser';
import { FormulaProblem } from './problem';
import { writeValue, type FormulaRecord, type RelatedLoader, type RunValue } from './runValue';
import { toScope, type CompileOptions, type ParserState, type ScopeInput } from './scope';
import { describeToken, tokenizeFormula } from './tokenize';

export interface CompiledFormula {
  kind: Kind;
  field_type: FieldType;
  describes: string;
  uses: string[];
  summarises: string[];
  readsFar: [string, string][];
  /** The formula's value on a record; summaries are null without a loader of related records. */
  run: (record: FormulaRecord, load?: RelatedLoader | null) => Value;
}

const INT64_MIN = -(2n ** 63n);
const INT64_MAX = 2n ** 63n - 1n;

/** An amount is stored as a 64-bit scaled integer; one beyond that is null, as the engine makes it. */
function storable(v: RunValue): RunValue {
  return typeof v === 'bigint' && (v < INT64_MIN || v > INT64_MAX) ? null : v;
}

/** Compiles a formula; throws a FormulaProblem when it does not compile. */
export function compileFormula(text: string, scope: TableDef | ScopeInput, options: CompileOptions = {}): CompiledFormula {
  const tokens = tokenizeFormula(text);
  const state: ParserState = {
    tokens,
    at: 0,
    uses: [],
    summarises: [],
    readsFar: [],
    scope: toScope(scope, options),
    depth: 0,
  };
  const piece = parseExpression(state, 0);
  const left = tokens[state.at];
  if (left !== undefined) throw new FormulaProblem(`I did not expect '${describeToken(left)}' here`, left.at);
  const { kind, run } = piece;
  return {
    kind,
    field_type: fieldTypeOfKind(kind),
    describes: describeKind(kind),
    uses: state.uses,
    summarises: state.summarises,
    readsFar: state.readsFar,
    run: (record, load = null) => writeValue(storable(run({ record, load })), kind),
  };
}

/** A problem as the page shows it: the engine's key and params when it has one, else the English text. */
export interface FormulaMessage {
  key: string | null;
  params: Record<string, string>;
  /** The English message, for problems the engine sends without a key. */
  message: string;
  at: number;
}

export type FormulaCheck = { ok: true; formula: CompiledFormula } | { ok: false; problem: FormulaMessage };

export function problemMessage(problem: FormulaProblem): FormulaMessage {
  const said: Said | null = problem.said;
  return { key: said ? `engine.${said.key}` : null, params: said?.params ?? {}, message: problem.message, at: problem.at };
}

/** Checks a formula as a person types it, without throwing. */
export function checkFormula(text: string, scope: TableDef | ScopeInput, options: CompileOptions = {}): FormulaCheck {
  try {
    return { ok: true, formula: compileFormula(text, scope, options) };
  } catch (e) {
    if (e instanceof FormulaProblem) return { ok: false, problem: problemMessage(e) };
    throw e;
  }
}

/** Works a formula out on a record; null when it does not compile, so a broken highlight never applies. */
export function evaluateFormula(
  text: string,
  scope: TableDef | ScopeInput,
  record: FormulaRecord,
  load: RelatedLoader | null = null,
  options: CompileOptions = {},
): Value | null {
  const checked = checkFormula(text, scope, options);
  return checked.ok ? checked.formula.run(record, load) : null;
}
