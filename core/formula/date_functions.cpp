// YEAR, MONTH and DAY: the parts of a date.
#include "core/formula/date_functions.hpp"

#include <fmt/format.h>

namespace velk::core::formula {

Parsed compile_date_part(const CallArguments& arguments, const FormulaCall& call) {
  if (auto arity = check_arity(arguments, 1, call); !arity) return std::unexpected(arity.error());
  const Fragment& value = arguments[0];
  const FormulaTag tag = value.kind.tag;
  if (tag != FormulaTag::text && tag != FormulaTag::date && tag != FormulaTag::timestamp) {
    return std::unexpected(call_problem(
        fmt::format("{} needs a date, and this is {}", call.name, describe_formula_type(value.kind)), call));
  }
  const char* part = call.name == "YEAR" ? "%Y" : call.name == "MONTH" ? "%m" : "%d";
  return call_result(fmt::format("CAST(strftime('{}', {}) AS INTEGER)", part, value.sql),
                     FormulaType{FormulaTag::integer}, arguments, 2);
}

}  // namespace velk::core::formula
