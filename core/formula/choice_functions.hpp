// IF and ISBLANK: choosing between answers, and testing for an empty value.
#pragma once

#include "core/formula/call_checks.hpp"

namespace velk::core::formula {

Parsed compile_if(const CallArguments& arguments, const FormulaCall& call);
Parsed compile_isblank(const CallArguments& arguments, const FormulaCall& call);

}  // namespace velk::core::formula
