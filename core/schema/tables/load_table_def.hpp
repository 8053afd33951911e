// Reading a table's definition from what the database file holds.
#pragma once

#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema {

// The table's fields from its columns and catalog rows, reconciled so that a table made or
// altered outside the program still reads. Runs in the caller's transaction, if any; with `kept`,
// its statements are the ones kept on the connection between requests.
velk::Expected<TableDef, CoreError> load_table_def(const Connection& db, std::string_view table,
                                                   KeptStatements* kept = nullptr);

}  // namespace velk::core::schema
