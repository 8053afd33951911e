// Summaries across relationships: COUNTOF, SUMOF, AVERAGEOF, LEASTOF and GREATESTOF.
#pragma once

#include "core/formula/call_checks.hpp"

namespace velk::core::formula {

// Entered just after the call's "("; on success the parser stands after its ")".
Parsed compile_summary(FormulaParser& parser, const FormulaCall& call);

}  // namespace velk::core::formula
