// Whether a query (worksheet) fits its table: its groups and totals name fields the table has,
// each total suits its field's type, and its find works on the table.
#pragma once

#include <string_view>

#include "core/expected.hpp"
#include "core/query/query.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::query {

// The field of that ident; the record number is no field of a query.
velk::Expected<const FieldDef*, CoreError> query_field(const TableDef& table, std::string_view ident);

velk::Expected<void, CoreError> check_query(const Query& query, const TableDef& table);

}  // namespace velk::core::query
