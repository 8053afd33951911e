// The rows of _sys_finds: a table's saved finds, read, checked for a name, written and removed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/find/saved_find.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::find {

// Ordered by name ignoring ASCII case; a row whose definition does not read is left out.
velk::Expected<std::vector<SavedFind>, CoreError> read_saved_finds(const Connection& db, std::string_view table);

velk::Expected<bool, CoreError> saved_find_exists(const Connection& db, std::string_view table, std::string_view name);

velk::Expected<void, CoreError> insert_saved_find(const Connection& db, std::string_view table, std::string_view name,
                                                  std::string_view definition);

// The number of rows changed (0 or 1); the row keeps its id and created_at.
velk::Expected<std::int64_t, CoreError> rename_saved_find_row(const Connection& db, std::string_view table,
                                                              std::string_view old_name, std::string_view new_name,
                                                              std::string_view definition);

// A name that is not saved deletes nothing and is no error.
velk::Expected<void, CoreError> delete_saved_find(const Connection& db, std::string_view table, std::string_view name);

}  // namespace velk::core::find
