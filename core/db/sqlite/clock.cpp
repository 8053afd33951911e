// The database clock: "now" as SQLite sees it, local and UTC, without any database open.
#include "core/db/sqlite/clock.hpp"

#include <sqlite3.h>

#include "core/db/sqlite/connection.hpp"

namespace velk::core::db {

velk::Expected<DatabaseClock, SqliteError> database_clock() {
  auto db =
      Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!db) return std::unexpected(db.error());
  auto stmt = db->prepare("SELECT datetime('now','localtime'), datetime('now')");
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(SqliteError{SQLITE_DONE, "no rows returned"});
  return DatabaseClock{stmt->column_text(0), stmt->column_text(1)};
}

}  // namespace velk::core::db
