// Small questions about an open file's schema that several parts of the engine share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::db {

// The person's tables: every table but SQLite's own and the _sys_ tables, by name (BINARY).
velk::Expected<std::vector<std::string>, CoreError> user_table_names(const Connection& db);

struct IndexInfo {
  std::string name;
  bool unique = false;
  bool operator==(const IndexInfo&) const = default;
};
// PRAGMA index_list of a table, in SQLite's order.
velk::Expected<std::vector<IndexInfo>, CoreError> table_indexes(const Connection& db, std::string_view table,
                                                                KeptStatements* kept = nullptr);

// Whether a table's CREATE statement says AUTOINCREMENT (in any letter case); a missing table
// says no.
velk::Expected<bool, CoreError> uses_autoincrement(const Connection& db, std::string_view table);

// Whether _sys_field_meta has the counts column that counter storage adds on first use.
velk::Expected<bool, CoreError> has_counts_column(const Connection& db, KeptStatements* kept = nullptr);

}  // namespace velk::core::db
