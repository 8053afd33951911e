// The compiler as schema changes call it: a formula of a table to stored SQL, or a core error.
#pragma once

#include <string_view>

#include "core/expected.hpp"
#include "core/formula/formula_problem.hpp"
#include "core/schema/formulas/compiled_formula.hpp"
#include "core/schema/formulas/formula_scope.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::formula {

// Invalid with the problem's English text, with its Said attached when it carries one; the
// position stays with the formula editor, which reads it from the problem itself.
CoreError formula_problem_error(FormulaProblem problem);

// `formula` compiled in `scope`; a problem becomes its core error.
velk::Expected<CompiledFormula, CoreError> compile_formula(const FormulaScope& scope, std::string_view formula);

}  // namespace velk::core::formula
