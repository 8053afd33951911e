// A formula compiled for a check, or the formula checker's problem as text and message key, so each
// check can word the refusal as the host does.
import type { Said, TableDef } from '../../../wire/generated/commands';
import { compileFormula, isFormulaProblem } from '../../../formula';
import type { CompiledFormula, CompileOptions, ScopeInput } from '../../../formula';

export type Compiled = { ok: true; formula: CompiledFormula } | { ok: false; text: string; said: Said | null };

export function compiledFor(text: string, scope: TableDef | ScopeInput, options: CompileOptions = {}): Compiled {
  try {
    return { ok: true, formula: compileFormula(text, scope, options) };
  } catch (failure) {
    if (isFormulaProblem(failure)) return { ok: false, text: failure.message, said: failure.said };
    throw failure;
  }
}
