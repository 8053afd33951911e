// IF and ISBLANK: choosing between answers, and testing for an empty value.
#include "core/formula/choice_functions.hpp"

#include <fmt/format.h>

#include "core/formula/operand_forms.hpp"

namespace velk::core::formula {

Parsed compile_if(const CallArguments& arguments, const FormulaCall& call) {
  if (auto arity = check_arity(arguments, 3, call); !arity) return std::unexpected(arity.error());
  const Fragment& test = arguments[0];
  const Fragment& yes = arguments[1];
  const Fragment& no = arguments[2];
  if (test.kind.tag != FormulaTag::boolean) {
    return std::unexpected(
        call_problem(fmt::format("the first thing in IF is a test, like ACTIVE = \"Y\", and this is {}",
                                 describe_formula_type(test.kind)),
                     call));
  }
  const auto kind = common_type(yes, no);
  if (!kind) {
    return std::unexpected(
        call_problem(fmt::format("IF has to give the same sort of answer either way, and these are {} and {}",
                                 describe_formula_type(yes.kind), describe_formula_type(no.kind)),
                     call));
  }
  const auto pair = comparable_pair(yes, no);
  if (!pair) {
    return std::unexpected(call_problem("IF has to give the same sort of answer either way", call));
  }
  return call_result(fmt::format("CASE WHEN {} THEN {} ELSE {} END", test.sql, pair->first, pair->second), *kind,
                     arguments, 2);
}

Parsed compile_isblank(const CallArguments& arguments, const FormulaCall& call) {
  if (auto arity = check_arity(arguments, 1, call); !arity) return std::unexpected(arity.error());
  const Fragment& value = arguments[0];
  const FormulaType boolean{FormulaTag::boolean};
  switch (value.kind.tag) {
    case FormulaTag::text:
    case FormulaTag::date:
    case FormulaTag::time:
    case FormulaTag::timestamp:
      return call_result(fmt::format("({0} IS NULL OR trim({0}) = '')", value.sql), boolean, arguments, 3);
    default: return call_result(fmt::format("({} IS NULL)", value.sql), boolean, arguments);
  }
}

}  // namespace velk::core::formula
