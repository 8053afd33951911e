// Database: an open database file, its path as the caller gave it and its one connection.
#pragma once

#include <filesystem>

#include "core/db/sqlite/connection.hpp"

namespace velk::core::db {

// Used by one thread at a time (the engine lock sees to it), so connections are opened
// without SQLite's own mutex. Dropping it closes the connection.
struct Database {
  std::filesystem::path path;
  Connection connection;
};

}  // namespace velk::core::db
