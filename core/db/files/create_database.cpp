// Creating a new database file: the whole file appears at its path complete, or not at all.
#include "core/db/files/create_database.hpp"

#include <sqlite3.h>

#include <fmt/format.h>

#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/system_tables/create_schema.hpp"
#include "core/db/files/file_ops.hpp"
#include "core/db/formats/format.hpp"
#include "core/db/places/place_check.hpp"
#include "core/expected.hpp"

namespace velk::core::db {
namespace {

// Builds the complete file at `work`. It keeps the rollback journal while it is built, so once
// the connection is closed the file alone holds everything and can be moved.
velk::Expected<void, CoreError> build_file(const std::filesystem::path& work, const std::filesystem::path& path,
                                           std::string_view display_name) {
  auto connection = Connection::open(work.native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
  if (!connection) {
    return std::unexpected(errors::CannotOpen{path, sqlite_error_text(connection.error())});
  }
  if (auto done = set_up_connection(*connection); !done) return done;
  if (auto done =
          connection->exec(fmt::format("PRAGMA synchronous = FULL; BEGIN IMMEDIATE; PRAGMA application_id = {}; "
                                       "PRAGMA user_version = {};",
                                       velk_application_id, current_format));
      !done) {
    return std::unexpected(CoreError(done.error()));
  }
  if (auto done = create_schema(*connection, display_name); !done) {
    velk::ignore(connection->exec("ROLLBACK"), "already failing; SQLite rolls back the rest as the connection closes");
    return done;
  }
  if (auto done = connection->exec("COMMIT"); !done) {
    if (connection->in_transaction())
      velk::ignore(connection->exec("ROLLBACK"),
                   "already failing; SQLite rolls back the rest as the connection closes");
    return std::unexpected(CoreError(done.error()));
  }
  return {};
}

}  // namespace

velk::Expected<Database, CoreError> create_database_file(const std::filesystem::path& path,
                                                         std::string_view display_name) {
  if (auto place = check_file_place(path)) return std::unexpected(errors::BadPlace{path, *place});
  if (anything_at(path)) {
    return std::unexpected(CoreError::conflict(fmt::format("{} already exists", display_path(path))));
  }

  const std::filesystem::path work = work_sibling(path, "creating");
  if (auto built = build_file(work, path, display_name); !built) {
    remove_database_files(work);
    return std::unexpected(built.error());
  }
  if (auto moved = put_in_place(work, path, TakingName::only_where_free); !moved) {
    remove_database_files(work);
    return std::unexpected(errors::CannotOpen{path, moved.error()});
  }

  auto connection = Connection::open(path.native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  if (!connection) {
    return std::unexpected(errors::CannotOpen{path, sqlite_error_text(connection.error())});
  }
  Database db{path, std::move(*connection)};
  if (auto done = set_connection_pragmas(db.connection); !done) return std::unexpected(done.error());
  return db;
}

}  // namespace velk::core::db
