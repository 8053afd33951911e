// The text functions: UPPER, LOWER, TRIM, LEFT, RIGHT, MID, LENGTH, REPLACE and TEXT.
#pragma once

#include "core/formula/call_checks.hpp"

namespace velk::core::formula {

// UPPER, LOWER and TRIM, by the call's name.
Parsed compile_change_text(const CallArguments& arguments, const FormulaCall& call);
Parsed compile_left(const CallArguments& arguments, const FormulaCall& call);
Parsed compile_right(const CallArguments& arguments, const FormulaCall& call);
Parsed compile_mid(const CallArguments& arguments, const FormulaCall& call);
Parsed compile_length(const CallArguments& arguments, const FormulaCall& call);
Parsed compile_replace(const CallArguments& arguments, const FormulaCall& call);
Parsed compile_text(const CallArguments& arguments, const FormulaCall& call);

}  // namespace velk::core::formula
