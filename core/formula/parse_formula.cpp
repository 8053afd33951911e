// The compiler's entry: tokens, one expression, nothing left over, and the integer range guard.
#include "core/formula/parse_formula.hpp"

#include <fmt/format.h>

#include "core/formula/formula_parser.hpp"
#include "core/formula/tokenize.hpp"

namespace velk::core::formula {

velk::Expected<CompiledFormula, FormulaProblem> parse_formula(std::string_view text, const FormulaScope& scope) {
  auto tokens = tokenize_formula(text);
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  FormulaParser parser;
  parser.tokens = std::move(*tokens);
  parser.around = &scope;
  auto result = parse_expression(parser, 0);
  if (!result) return std::unexpected(std::move(result.error()));
  if (parser.at < parser.tokens.size()) {
    const Token& left_over = parser.tokens[parser.at];
    return std::unexpected(FormulaProblem{fmt::format("I did not expect '{}' here", describe_token(left_over)),
                                          std::nullopt, left_over.at});
  }
  std::string sql = std::move(result->sql);
  const FormulaTag tag = result->kind.tag;
  // SQLite turns an integer result beyond the 64-bit range into a real; the guard makes it null.
  if (parser.guard_integer && (tag == FormulaTag::integer || tag == FormulaTag::money)) {
    sql = fmt::format("(CASE WHEN typeof({0}) = 'integer' THEN {0} END)", sql);
  }
  return CompiledFormula{std::move(sql),
                         field_type_of_formula(result->kind),
                         std::move(parser.uses),
                         std::move(parser.summarises),
                         std::move(parser.reads_far),
                         result->kind};
}

}  // namespace velk::core::formula
