// Opening a database file: for use (checked, migrated, set up, repaired) or read-only for a copy.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/db/files/database.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::db {

// Opens one connection with the given SQLite flags and a busy timeout of 5 seconds.
velk::Expected<Connection, SqliteError> open_connection(std::string_view target, int flags);

// Checks, sets up and, for formats 1 to 18, migrates one file. No place check.
velk::Expected<Database, CoreError> check_database_file(const std::filesystem::path& path);

// Opens a copy for examination; never writes, never migrates.
velk::Expected<Database, CoreError> open_read_only(const std::filesystem::path& path);

// The URI that opens a file read-only: percent-encoded, with immutable=1 unless a write-ahead
// log with content lies beside the file (then SQLite must read it, so it must take its locks).
std::string read_only_uri(const std::filesystem::path& path, bool immutable);

using ViewRebuilder = std::function<velk::Expected<void, CoreError>(const Database&, std::string_view)>;

// Rebuilds each "_view_" + table view that no longer prepares; does nothing on a read-only
// file and never fails.
void repair_table_views(const Database& db, const ViewRebuilder& rebuild);

// The full opening for use: the place check, check_database_file, then a database id, broken
// views rebuilt by `rebuild` and the message-table upgrade, whose failures are dropped. The
// views are built by the areas above, so the opener is handed the rebuilding.
velk::Expected<Database, CoreError> open_database_file(const std::filesystem::path& path, const ViewRebuilder& rebuild);

}  // namespace velk::core::db
