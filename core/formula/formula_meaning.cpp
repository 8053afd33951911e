// What a formula works out to and what it reads, without its SQL; and the check_formula answer.
#include "core/formula/formula_meaning.hpp"

#include "core/formula/parse_formula.hpp"

namespace velk::core {

FieldType field_type_of_formula(FormulaType type) {
  switch (type.tag) {
    case FormulaTag::text: return field_type::Text{};
    case FormulaTag::integer: return field_type::Integer{};
    case FormulaTag::number: return field_type::Number{};
    case FormulaTag::money: return field_type::Decimal{type.scale, std::nullopt};
    case FormulaTag::boolean: return field_type::Boolean{};
    case FormulaTag::date: return field_type::Date{};
    case FormulaTag::time: return field_type::Time{};
    case FormulaTag::timestamp: return field_type::Timestamp{};
  }
  return field_type::Text{};
}

std::expected<FormulaMeaning, FormulaProblem> formula_meaning(std::string_view text,
                                                              const FormulaScope& scope) {
  auto compiled = parse_formula(text, scope);
  if (!compiled) return std::unexpected(std::move(compiled.error()));
  return FormulaMeaning{field_type_of_formula(compiled->kind),
                        std::string(describe_formula_type(compiled->kind)),
                        std::move(compiled->uses), std::move(compiled->summarises)};
}

std::expected<FormulaMeaning, CommandError> check_formula(std::string_view formula,
                                                          const FormulaScope& scope) {
  auto meaning = formula_meaning(formula, scope);
  if (meaning) return std::move(*meaning);
  FormulaProblem& problem = meaning.error();
  return std::unexpected(CommandError{command_error::Invalid{
      std::move(problem.message), std::move(problem.said), std::nullopt}});
}

}  // namespace velk::core
