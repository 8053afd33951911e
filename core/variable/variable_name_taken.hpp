// Refusing a field name that one of the table's variables already bears.
#pragma once

#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::variable {

// Names are compared trimmed and lower-cased; a file without a variables table has none.
velk::Expected<void, CoreError> variable_name_taken(const Connection& db, std::string_view table,
                                                    std::string_view table_name, std::string_view field_name);

}  // namespace velk::core::variable
