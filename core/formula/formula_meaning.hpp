// What a formula works out to and what it reads, without its SQL; and the check_formula answer.
#pragma once

#include <string_view>

#include "core/expected.hpp"
#include "core/formula/formula_problem.hpp"
#include "core/schema/formulas/formula_meaning_record.hpp"
#include "core/schema/formulas/formula_scope.hpp"
#include "core/schema/formulas/formula_type.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::formula {

velk::Expected<FormulaMeaning, FormulaProblem> formula_meaning(std::string_view text, const FormulaScope& scope);

// The work of the check_formula command once the table's scope is built: the meaning, or the
// problem answered as `invalid` with its message and key but without its position.
velk::Expected<FormulaMeaning, CommandError> check_formula(std::string_view formula, const FormulaScope& scope);

}  // namespace velk::core::formula
