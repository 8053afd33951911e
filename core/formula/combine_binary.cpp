// Infix operators: and, or, the comparisons and "&" here; arithmetic in arithmetic.cpp.
#include "core/formula/combine_binary.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/formula/arithmetic.hpp"
#include "core/formula/operand_forms.hpp"

namespace velk::core::formula {
namespace {

bool is_comparison(std::string_view op) {
  return op == "=" || op == "<>" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

}  // namespace

Parsed combine_binary(FormulaParser& parser, std::string_view op, Fragment left, Fragment right, std::size_t at) {
  const FormulaType boolean{FormulaTag::boolean};
  if (op == "and" || op == "or") {
    for (const Fragment* side : {&left, &right}) {
      if (side->kind.tag != FormulaTag::boolean) {
        return std::unexpected(formula_problem(
            fmt::format("'{}' joins two yes-or-no tests, and this is {}", op, describe_formula_type(side->kind)), at));
      }
    }
    return made(fmt::format("({} {} {})", left.sql, op == "and" ? "AND" : "OR", right.sql), boolean, {&left, &right},
                1);
  }
  if (is_comparison(op)) {
    const auto pair = comparable_pair(left, right);
    if (!pair) {
      return std::unexpected(
          formula_problem(fmt::format("{} cannot be compared with {}", describe_formula_type(left.kind),
                                      describe_formula_type(right.kind)),
                          at));
    }
    const std::string_view written = op == "!=" ? std::string_view("<>") : op;
    return made(fmt::format("({} {} {})", pair->first, written, pair->second), boolean, {&left, &right}, 2);
  }
  if (op == "&") {
    auto a = text_form(left, "&", at);
    if (!a) return std::unexpected(std::move(a.error()));
    auto b = text_form(right, "&", at);
    if (!b) return std::unexpected(std::move(b.error()));
    const std::size_t levels = std::max(text_form_levels(left.kind), text_form_levels(right.kind));
    return made(fmt::format("({} || {})", *a, *b), FormulaType{FormulaTag::text}, {&left, &right}, levels + 1);
  }
  if (op == "+" || op == "-") return add_or_subtract(parser, op, left, right, at);
  if (op == "*") return multiply_values(parser, op, left, right, at);
  return divide_values(parser, op, left, right, at);
}

}  // namespace velk::core::formula
