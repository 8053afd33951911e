// The page's own formula language: check, compile and work formulas out without the engine.
export { compileFormula, checkFormula, evaluateFormula, problemMessage } from './compile';
export type { CompiledFormula, FormulaCheck, FormulaMessage } from './compile';
export { FormulaProblem, isFormulaProblem } from './problem';
export { tokenizeFormula, describeToken, MAX_FORMULA_LENGTH } from './tokenize';
export type { Token } from './tokenize';
export { formulaReferences, formulaRefersTo, summarisedRelationships, renameInFormula, quoteFormulaName } from './references';
export type { FormulaReference } from './references';
export { FUNCTION_NAMES } from './calls';
export { MAX_FORMULA_DEPTH } from './parser';
export type { Kind, KindName } from './kinds';
export type { FormulaScope, Reach, ScopeInput, CompileOptions } from './scope';
export type { FormulaRecord, RelatedLoader } from './runValue';
