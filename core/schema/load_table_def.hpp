// Reading a table's definition from what the database file holds.
#pragma once

#include <string_view>

#include "core/db/connection.hpp"
#include "core/db/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/schema/table_def.hpp"
#include "core/value/core_error.hpp"

namespace velk::core::schema {

// The table's fields from its columns and catalog rows, reconciled so that a table made or
// altered outside the program still reads. Runs in the caller's transaction, if any; with `kept`,
// its statements are the ones kept on the connection between requests.
velk::Expected<TableDef, CoreError> load_table_def(const Connection& db, std::string_view table,
                                                   KeptStatements* kept = nullptr);

// The "shown" member of a stored type_json; the plain display when missing or unreadable.
Shown shown_from_type_json(std::string_view type_json);

// A shown setting as it applies to the type: the separator is kept off only for plain numbers,
// the date setting only for dates.
Shown shown_for_type(Shown shown, const FieldType& type);

}  // namespace velk::core::schema
