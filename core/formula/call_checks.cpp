// What every function call shares: its name and place, the argument count check, common types.
#include "core/formula/call_checks.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace velk::core::formula {

bool is_summary_function(std::string_view name) {
  return name == "COUNTOF" || name == "SUMOF" || name == "AVERAGEOF" || name == "LEASTOF" || name == "GREATESTOF";
}

FormulaProblem call_problem(std::string message, const FormulaCall& call) {
  return formula_problem(std::move(message), call.at);
}

velk::Expected<void, FormulaProblem> check_arity(const CallArguments& arguments, std::size_t expected,
                                                 const FormulaCall& call) {
  if (arguments.size() == expected) return {};
  return std::unexpected(call_problem(fmt::format("{} takes {} thing{} between its brackets, and this has {}",
                                                  call.name, expected, expected == 1 ? "" : "s", arguments.size()),
                                      call));
}

std::optional<FormulaType> common_type(const Fragment& first, const Fragment& second) {
  const FormulaType a = first.kind;
  const FormulaType b = second.kind;
  const auto date_like = [](FormulaTag t) {
    return t == FormulaTag::date || t == FormulaTag::time || t == FormulaTag::timestamp;
  };
  if (a.tag == FormulaTag::money || b.tag == FormulaTag::money) {
    if (a.tag != b.tag) return std::nullopt;
    return FormulaType{FormulaTag::money, std::max(a.scale, b.scale)};
  }
  if (a.tag == b.tag) return FormulaType{a.tag};
  if ((a.tag == FormulaTag::integer && b.tag == FormulaTag::number) ||
      (a.tag == FormulaTag::number && b.tag == FormulaTag::integer)) {
    return FormulaType{FormulaTag::number};
  }
  if ((a.tag == FormulaTag::text && date_like(b.tag)) || (b.tag == FormulaTag::text && date_like(a.tag))) {
    return FormulaType{FormulaTag::text};
  }
  return std::nullopt;
}

velk::Expected<std::string, FormulaProblem> whole_number_argument(const Fragment& piece, const FormulaCall& call) {
  if (piece.kind.tag == FormulaTag::integer) return piece.sql;
  return std::unexpected(call_problem(
      fmt::format("{} needs a whole number of letters, and this is {}", call.name, describe_formula_type(piece.kind)),
      call));
}

Fragment call_result(std::string sql, FormulaType kind, const CallArguments& arguments, std::size_t levels) {
  std::size_t deepest = 0;
  for (const Fragment& a : arguments) deepest = std::max(deepest, a.depth);
  return Fragment{std::nullopt, std::move(sql), kind, deepest + levels};
}

}  // namespace velk::core::formula
