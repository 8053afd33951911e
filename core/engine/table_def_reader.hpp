// Reading table definitions and the table list from the _sys_ tables, until the schema area reads its own.
#pragma once

#include <expected>
#include <string_view>
#include <vector>

#include "core/db/connection.hpp"
#include "core/schema/table_def.hpp"
#include "core/value/core_error.hpp"

namespace velk::core {

// The stored definition; a table without a row in _sys_table_meta is NoSuchTable.
std::expected<TableDef, CoreError> load_table_def(const Connection& db, std::string_view table);

// Every user table, by ident.
std::expected<std::vector<TableSummary>, CoreError> table_summaries(const Connection& db);

}  // namespace velk::core
