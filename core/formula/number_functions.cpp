// The number functions: ROUND, ABS, MIN and MAX.
#include "core/formula/number_functions.hpp"

#include <fmt/format.h>

#include "core/formula/letter_case.hpp"
#include "core/formula/operand_forms.hpp"

namespace velk::core::formula {

Parsed compile_round(const CallArguments& arguments, const FormulaCall& call) {
  if (arguments.size() != 1 && arguments.size() != 2) {
    return std::unexpected(call_problem("ROUND takes a number, and optionally how many places", call));
  }
  unsigned places = 0;
  if (arguments.size() == 2) {
    const auto& written = arguments[1].literal;
    if (!written || written->scale != 0 || written->mantissa < 0 || written->mantissa > 9) {
      return std::unexpected(
          call_problem("how many places to round to has to be a small whole number written into the formula", call));
    }
    places = static_cast<unsigned>(written->mantissa);
  }
  const Fragment& value = arguments[0];
  switch (value.kind.tag) {
    case FormulaTag::integer: return value;
    case FormulaTag::number: return call_result(fmt::format("round({}, {})", value.sql, places), value.kind, arguments);
    case FormulaTag::money: {
      const unsigned s = value.kind.scale;
      if (places >= s) return value;
      const auto d = power_of_ten(s - places);
      if (!d) return std::unexpected(call_problem(std::string(too_precise_message), call));
      return call_result(fmt::format("({} * {})", rounded_division(value.sql, *d), *d), value.kind, arguments,
                         rounded_division_levels + 1);
    }
    default: break;
  }
  return std::unexpected(
      call_problem(fmt::format("ROUND needs a number, and this is {}", describe_formula_type(value.kind)), call));
}

Parsed compile_abs(const CallArguments& arguments, const FormulaCall& call) {
  if (auto arity = check_arity(arguments, 1, call); !arity) return std::unexpected(arity.error());
  const Fragment& value = arguments[0];
  if (!is_numeric(value.kind)) {
    return std::unexpected(
        call_problem(fmt::format("ABS needs a number, and this is {}", describe_formula_type(value.kind)), call));
  }
  return call_result(fmt::format("abs({})", value.sql), value.kind, arguments);
}

Parsed compile_min_max(const CallArguments& arguments, const FormulaCall& call) {
  if (auto arity = check_arity(arguments, 2, call); !arity) return std::unexpected(arity.error());
  const auto pair = comparable_pair(arguments[0], arguments[1]);
  if (!pair) {
    return std::unexpected(
        call_problem(fmt::format("{} compares two things of the same sort, and these are {} and {}", call.name,
                                 describe_formula_type(arguments[0].kind), describe_formula_type(arguments[1].kind)),
                     call));
  }
  const auto kind = common_type(arguments[0], arguments[1]);
  if (!kind) {
    return std::unexpected(call_problem(fmt::format("{} needs two things of the same sort", call.name), call));
  }
  return call_result(fmt::format("{}({}, {})", ascii_lower(call.name), pair->first, pair->second), *kind, arguments, 2);
}

}  // namespace velk::core::formula
