// The compiler as schema changes call it: formula problems turned into core errors.
#include "core/formula/compile_formula.hpp"

#include "core/formula/parse_formula.hpp"

namespace velk::core::formula {

CoreError formula_problem_error(FormulaProblem problem) {
  CoreError error = CoreError::invalid(std::move(problem.message));
  if (problem.said) return with_said(std::move(error), std::move(*problem.said));
  return error;
}

velk::Expected<CompiledFormula, CoreError> compile_formula(const FormulaScope& scope, std::string_view formula) {
  auto compiled = parse_formula(formula, scope);
  if (!compiled) return std::unexpected(formula_problem_error(std::move(compiled.error())));
  return std::move(*compiled);
}

}  // namespace velk::core::formula
