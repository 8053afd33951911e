// parse_formula: compiles a formula written for one table into one typed SQL expression.
#pragma once

#include <string_view>

#include "core/expected.hpp"
#include "core/formula/formula_problem.hpp"
#include "core/schema/formulas/compiled_formula.hpp"
#include "core/schema/formulas/formula_scope.hpp"
#include "core/schema/formulas/formula_type.hpp"

namespace velk::core::formula {

// The only entry the rest of the engine compiles through; reads nothing but `scope`.
velk::Expected<CompiledFormula, FormulaProblem> parse_formula(std::string_view text, const FormulaScope& scope);

}  // namespace velk::core::formula
