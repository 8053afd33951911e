// How many fields a table can take, and the words that refuse a file wider than that before any
// preview offers its columns: a table made of them would fail only at its last step.
#pragma once

#include <cstddef>
#include <string>

#include "core/schema/tables/system_columns.hpp"

namespace velk::import {

// SQLite's 2,000 columns a table less the table's own.
inline constexpr std::size_t most_table_fields = 2000 - core::schema::system_columns.size();

// "more than the 1994 fields a table can have".
inline std::string more_than_a_table_holds() {
  return "more than the " + std::to_string(most_table_fields) + " fields a table can have";
}

}  // namespace velk::import
