// The variables table: its CREATE statement and the reading of one table's variables.
#pragma once

#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/db/system_tables/lazy_tables.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/variable/variable.hpp"

namespace velk::core::variable {

// Issued by every save of a variable, so the first save creates the table.
inline constexpr std::string_view variables_table_sql = db::lazy_tables::variables;

// The table's variables in the order they were made. A file without the table has none; a row
// whose definition does not read, or whose ident lacks "_var_", is no variable and is passed over,
// so one damaged row never stops the reading of the others.
velk::Expected<std::vector<Variable>, CoreError> read_variables(const Connection& db, std::string_view table);

// A text is taken for a variable reference by its first five bytes alone.
bool is_variable_reference(std::string_view text);

}  // namespace velk::core::variable
