// The number functions: ROUND, ABS, MIN and MAX.
#pragma once

#include "core/formula/call_checks.hpp"

namespace velk::core::formula {

Parsed compile_round(const CallArguments& arguments, const FormulaCall& call);
Parsed compile_abs(const CallArguments& arguments, const FormulaCall& call);
// MIN and MAX, by the call's name.
Parsed compile_min_max(const CallArguments& arguments, const FormulaCall& call);

}  // namespace velk::core::formula
