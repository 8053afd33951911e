// Small lookups around a table: whether it exists, a field by ident, where records are read from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema {

// A name beginning "_sys_" or "sqlite_" is never a user table.
velk::Expected<bool, CoreError> table_exists(const Connection& db, std::string_view name,
                                             KeptStatements* kept = nullptr);

const FieldDef* field_by_ident(const TableDef& table, std::string_view ident);

// The quoted view "_view_" + table when it exists, else the quoted table.
velk::Expected<std::string, CoreError> read_source_name(const Connection& db, std::string_view table,
                                                        KeptStatements* kept = nullptr);

// The columns of an index in index order; an expression column gives none.
velk::Expected<std::vector<std::optional<std::string>>, CoreError> index_columns(const Connection& db,
                                                                                 std::string_view index);

// The table's CREATE statement, or none.
velk::Expected<std::optional<std::string>, CoreError> table_create_sql(const Connection& db, std::string_view table,
                                                                       KeptStatements* kept = nullptr);

inline std::string view_name(std::string_view table) { return "_view_" + std::string(table); }

}  // namespace velk::core::schema
