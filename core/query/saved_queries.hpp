// The rows of _sys_queries: the saved queries (worksheets) as the listings give them, their names
// and their removal.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/query/query.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::query {

// Told the name of each stored query whose definition does not read, and why.
using UnreadableQuery = std::function<void(std::string_view name, std::string_view why)>;

// Ordered by name ignoring ASCII case. A stored definition that does not read is left out and
// its row untouched: one hand-damaged row must not take every worksheet away from every caller.
// The caller is told of it, so the damage reaches the journal instead of passing unseen.
velk::Expected<std::vector<SavedQuery>, CoreError> read_saved_queries(const Connection& db,
                                                                      const UnreadableQuery& unreadable = {});

velk::Expected<bool, CoreError> query_name_taken(const Connection& db, std::string_view name);

// The name as given (not trimmed); also unpinned, so a worksheet saved later under it starts unpinned.
velk::Expected<void, CoreError> delete_saved_query(const Connection& db, std::string_view name);

}  // namespace velk::core::query
