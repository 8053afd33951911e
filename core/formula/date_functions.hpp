// YEAR, MONTH and DAY: the parts of a date.
#pragma once

#include "core/formula/call_checks.hpp"

namespace velk::core::formula {

// YEAR, MONTH and DAY, by the call's name.
Parsed compile_date_part(const CallArguments& arguments, const FormulaCall& call);

}  // namespace velk::core::formula
