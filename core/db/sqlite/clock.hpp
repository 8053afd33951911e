// The database clock: "now" as SQLite sees it, local and UTC, without any database open.
#pragma once

#include <string>

#include "core/expected.hpp"
#include "core/value/errors/sqlite_error.hpp"

namespace velk::core::db {

struct DatabaseClock {
  std::string local;  // YYYY-MM-DD HH:MM:SS
  std::string utc;
};

// Both texts come from one statement, so they describe the same instant.
velk::Expected<DatabaseClock, SqliteError> database_clock();

}  // namespace velk::core::db
