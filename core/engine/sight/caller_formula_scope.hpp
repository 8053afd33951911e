// The scope a caller's formula is checked and run in: what the caller's role lets them see.
#pragma once

#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "core/schema/formulas/formula_scope.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

// The scope over `visible`, the table as the caller sees it: relationships whose far table the
// caller cannot read, or reads only in part of its rows, are left out, and hidden far fields with
// them, so that no answer about a formula tells of a field or table the caller may not see.
velk::Expected<FormulaScope, CommandError> caller_formula_scope(Engine& engine, const Caller& caller,
                                                                const TableDef& visible);

}  // namespace velk::core::engine
