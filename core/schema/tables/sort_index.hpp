// The index that lets the grid sort a table by one field quickly.
#pragma once

#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema {

// Adds "idx_{table}_{field}_sort" on the table itself once; a text or memo field gets none, since
// text sorts through the collation's keys, which an index on the column does not hold.
velk::Expected<void, CoreError> make_sort_index(const Connection& db, std::string_view table, std::string_view field);

}  // namespace velk::core::schema
