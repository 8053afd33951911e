// The saved queries (worksheets) as the listings give them.
#pragma once

#include <expected>
#include <vector>

#include "core/db/connection.hpp"
#include "core/query/query.hpp"
#include "core/value/core_error.hpp"

namespace velk::core {

// Ordered by name ignoring ASCII case. A stored definition that does not read fails the whole
// list, since a worksheet silently missing from it would look deleted.
std::expected<std::vector<SavedQuery>, CoreError> read_saved_queries(const Connection& db);

}  // namespace velk::core
