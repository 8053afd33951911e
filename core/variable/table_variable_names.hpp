// The names of one table's variables, read from the design tables.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/connection.hpp"
#include "core/value/core_error.hpp"

namespace velk::core {

// In the order of their ids; a file without a variables table has none.
std::expected<std::vector<std::string>, CoreError> read_variable_names(const Connection& db, std::string_view table);

}  // namespace velk::core
