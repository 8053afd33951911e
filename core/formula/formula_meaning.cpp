// What a formula works out to and what it reads, without its SQL; and the check_formula answer.
#include "core/formula/formula_meaning.hpp"

#include "core/formula/parse_formula.hpp"

namespace velk::core::formula {

velk::Expected<FormulaMeaning, FormulaProblem> formula_meaning(std::string_view text, const FormulaScope& scope) {
  auto compiled = parse_formula(text, scope);
  if (!compiled) return std::unexpected(std::move(compiled.error()));
  return FormulaMeaning{std::move(compiled->field_type), std::string(describe_formula_type(compiled->kind)),
                        std::move(compiled->uses), std::move(compiled->summarises)};
}

velk::Expected<FormulaMeaning, CommandError> check_formula(std::string_view formula, const FormulaScope& scope) {
  auto meaning = formula_meaning(formula, scope);
  if (meaning) return std::move(*meaning);
  FormulaProblem& problem = meaning.error();
  return std::unexpected(
      CommandError{command_error::Invalid{std::move(problem.message), std::move(problem.said), std::nullopt}});
}

}  // namespace velk::core::formula
