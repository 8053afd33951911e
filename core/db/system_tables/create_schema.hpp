// Filling a new, empty database file with the _sys_ tables, the two roles and its identity.
#pragma once

#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::db {

// Runs on the caller's connection inside the caller's transaction: the schema batch, the
// history batch, then display_name, created_by, database_id and created_at in _sys_meta.
// The first failing step ends it with its error.
velk::Expected<void, CoreError> create_schema(const Connection& db, std::string_view display_name);

}  // namespace velk::core::db
