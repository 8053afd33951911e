// The table and field a starting value, a counter or a numbering is set on.
#pragma once

#include <string_view>
#include <utility>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema {

// Nothing can start or number a field worked out from others.
velk::Expected<std::pair<TableDef, FieldDef>, CoreError> field_for_default(const Connection& db, std::string_view table,
                                                                           std::string_view ident);

}  // namespace velk::core::schema
