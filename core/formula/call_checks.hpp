// What every function call shares: its name and place, the argument count check, common types.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/formula/formula_parser.hpp"

namespace velk::core::formula {

// A call being compiled: its upper-cased name and the position of the name.
struct FormulaCall {
  std::string name;
  std::size_t at = 0;
};

using CallArguments = std::vector<Fragment>;

// The functions in the order the unknown-function message lists them.
inline constexpr std::array<std::string_view, 23> formula_function_names{
    "IF",     "ISBLANK", "UPPER",   "LOWER", "TRIM",      "LEFT",    "RIGHT",     "MID",
    "LENGTH", "REPLACE", "TEXT",    "ROUND", "ABS",       "MIN",     "MAX",       "YEAR",
    "MONTH",  "DAY",     "COUNTOF", "SUMOF", "AVERAGEOF", "LEASTOF", "GREATESTOF"};

bool is_summary_function(std::string_view name);

velk::Expected<void, FormulaProblem> check_arity(const CallArguments& arguments, std::size_t expected,
                                                 const FormulaCall& call);

// The type both pieces can be given as, or nothing.
std::optional<FormulaType> common_type(const Fragment& first, const Fragment& second);

// The piece's SQL when it is a whole number; counts and starts of text functions need one.
velk::Expected<std::string, FormulaProblem> whole_number_argument(const Fragment& piece, const FormulaCall& call);

// A problem of a call, at its name.
FormulaProblem call_problem(std::string message, const FormulaCall& call);

// The compiled call: its SQL nests one level deeper than its deepest argument, plus `levels`.
Fragment call_result(std::string sql, FormulaType kind, const CallArguments& arguments, std::size_t levels = 1);

}  // namespace velk::core::formula
