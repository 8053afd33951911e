// Splitting a formula into tokens, with positions in Unicode code points.
#pragma once

#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/formula/formula_problem.hpp"
#include "core/formula/token.hpp"

namespace velk::core::formula {

// The tokens of the formula, or the first problem found. A formula longer than
// max_formula_length code points is refused before it is read.
velk::Expected<std::vector<Token>, FormulaProblem> tokenize_formula(std::string_view text);

}  // namespace velk::core::formula
