// The formula questions that carrying a schema change through stored designs asks, over the file.
#pragma once

#include "core/db/sqlite/connection.hpp"
#include "core/schema/formulas/formula_compiler.hpp"

namespace velk::core::engine {

// Scopes read from `db` at each call (related reach) or the table alone; `db` must outlive them.
FormulaReads formula_reads_over(const Connection& db);
FormulaRenamerAcross formula_renamer_across_over(const Connection& db);

}  // namespace velk::core::engine
