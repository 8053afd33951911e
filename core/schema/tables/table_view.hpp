// The view of a table's summary fields, and the list of user tables.
#pragma once

#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/db/files/database.hpp"
#include "core/expected.hpp"
#include "core/schema/formulas/formula_compiler.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema {

// Drops and, while the table has summary fields, recreates "_view_" + table. A summary whose
// formula no longer compiles reads as null. Runs in the caller's transaction, if any.
velk::Expected<void, CoreError> rebuild_view(const Connection& db, std::string_view table,
                                             const FormulaCompiler& compile);

// Drops every user table's view (before a rebuild renames tables under them).
velk::Expected<void, CoreError> drop_table_views(const Connection& db);

// Rebuilds every user table's view.
velk::Expected<void, CoreError> rebuild_all_views(const Connection& db, const FormulaCompiler& compile);

// The rebuilding for a file being opened, which has no formula compiler of its own: a repaired
// view shows its summaries as null until the engine rebuilds it with one.
velk::Expected<void, CoreError> rebuild_view_at_opening(const Database& db, std::string_view table);

velk::Expected<std::vector<TableSummary>, CoreError> table_summaries(const Connection& db);

}  // namespace velk::core::schema
