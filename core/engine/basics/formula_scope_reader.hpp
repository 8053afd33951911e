// Building a table's formula scope from the file: its definition and the relationships it reaches.
#pragma once

#include <functional>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/schema/formulas/compiled_formula.hpp"
#include "core/schema/formulas/formula_compiler.hpp"
#include "core/schema/formulas/formula_scope.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::engine {

// The table's own definition, and one Reach per saved relationship that names the table on its
// from side or its to side (the from side tried first), in stored order. A relationship whose
// other table cannot be loaded is left out; failing to read the relationships is the error.
velk::Expected<FormulaScope, CoreError> formula_scope(const Connection& db, const TableDef& table);

// A compiler of a table's formulas with that table's scope read from `db` at each call, so that
// summaries across relationships compile; `db` must outlive it.
std::function<velk::Expected<CompiledFormula, CoreError>(const TableDef&, std::string_view)> formula_compiler_over(
    const Connection& db);

// The renamer of schema changes over the formula language, scopes read from `db` at each call;
// a formula that does not name the field, or does not tokenize, comes back as written.
FormulaRenamer formula_renamer_over(const Connection& db);

}  // namespace velk::core::engine
