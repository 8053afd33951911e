// Opening a database file: for use (checked, migrated, set up, repaired) or read-only for a copy.
#include "core/db/files/open_database.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/formats/format.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/formats/migrations.hpp"
#include "core/db/places/place_check.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/system_tables/schema_queries.hpp"
#include "core/expected.hpp"

namespace velk::core::db {
namespace {

constexpr std::string_view folder_why = "it is a folder, not a file";

bool is_folder(const std::filesystem::path& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Reads application_id: a file that is no SQLite database at all is NotOurFile too.
velk::Expected<void, CoreError> check_application_id(const Connection& db, const std::filesystem::path& path) {
  auto id = db.first_int64("PRAGMA application_id");
  if (!id) {
    if (id.error().primary_code() == SQLITE_NOTADB) return std::unexpected(errors::NotOurFile{path});
    return std::unexpected(errors::CannotOpen{path, sqlite_error_text(id.error())});
  }
  if (id->value_or(0) != velk_application_id) return std::unexpected(errors::NotOurFile{path});
  return {};
}

velk::Expected<std::int32_t, CoreError> read_format(const Connection& db) { return user_version(db); }

bool live_wal_beside(const std::filesystem::path& path) {
  struct stat info{};
  return ::stat((path.native() + "-wal").c_str(), &info) == 0 && info.st_size > 0;
}

}  // namespace

velk::Expected<Connection, SqliteError> open_connection(std::string_view target, int flags) {
  return Connection::open(target, flags);
}

velk::Expected<Database, CoreError> check_database_file(const std::filesystem::path& path) {
  if (is_folder(path)) return std::unexpected(errors::CannotOpen{path, std::string(folder_why)});
  auto connection = open_connection(path.native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  if (!connection) {
    return std::unexpected(errors::CannotOpen{path, sqlite_error_text(connection.error())});
  }
  Database db{path, std::move(*connection)};
  if (auto checked = check_application_id(db.connection, path); !checked) {
    return std::unexpected(checked.error());
  }
  if (auto done = set_connection_pragmas(db.connection); !done) return std::unexpected(done.error());
  auto format = read_format(db.connection);
  if (!format) return std::unexpected(format.error());
  if (*format > current_format) {
    return std::unexpected(errors::TooNew{path, *format, current_format});
  }
  if (*format <= 0) return std::unexpected(errors::TooOld{path, *format});
  if (*format < current_format) {
    if (auto migrated = migrate_schema(db.connection, path, *format); !migrated) {
      return std::unexpected(migrated.error());
    }
  }
  return db;
}

velk::Expected<Database, CoreError> open_database_file(const std::filesystem::path& path,
                                                       const ViewRebuilder& rebuild) {
  if (auto place = check_file_place(path)) return std::unexpected(errors::BadPlace{path, *place});
  auto db = check_database_file(path);
  if (!db) return db;
  ensure_database_id(db->connection);
  repair_table_views(*db, rebuild);
  return db;
}

std::string read_only_uri(const std::filesystem::path& path, bool immutable) {
  // The name's own bytes, each escaped, so that a name another program made in another code page
  // names the same file.
  std::string text = path.native();
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  if (!text.starts_with('/')) text.insert(text.begin(), '/');
  std::string uri = "file:";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                       b == '.' || b == '/' || b == '_' || b == '~';
    if (plain) {
      uri += c;
    } else {
      uri += fmt::format("%{:02X}", b);
    }
  }
  if (immutable) uri += "?immutable=1";
  return uri;
}

velk::Expected<Database, CoreError> open_read_only(const std::filesystem::path& path) {
  if (is_folder(path)) return std::unexpected(errors::CannotOpen{path, std::string(folder_why)});
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) {
    return std::unexpected(errors::CannotOpen{path, "there is no such file"});
  }
  // A relative path is made absolute first: the URI form names files from the root.
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  if (absolute.empty()) absolute = path;
  // Immutable would make SQLite skip a live write-ahead log and read stale or torn pages.
  const std::string uri = read_only_uri(absolute, !live_wal_beside(path));
  auto connection = open_connection(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!connection) {
    return std::unexpected(errors::CannotOpen{path, sqlite_error_text(connection.error())});
  }
  Database db{path, std::move(*connection)};
  if (auto checked = check_application_id(db.connection, path); !checked) {
    return std::unexpected(checked.error());
  }
  if (auto done = set_up_connection(db.connection); !done) return std::unexpected(done.error());
  auto format = read_format(db.connection);
  if (!format) return std::unexpected(format.error());
  if (*format > current_format) {
    return std::unexpected(errors::TooNew{path, *format, current_format});
  }
  if (*format <= 0) return std::unexpected(errors::TooOld{path, *format});
  if (*format <= 15) return std::unexpected(errors::NeedsMigration{path, *format, current_format});
  return db;
}

void repair_table_views(const Database& db, const ViewRebuilder& rebuild) {
  auto read_only = db.connection.main_is_read_only();
  if (!read_only || *read_only) return;
  auto tables = user_table_names(db.connection);
  if (!tables) return;
  for (const std::string& table : *tables) {
    const std::string view = "_view_" + table;
    auto count =
        db.connection.first_int64("SELECT count(*) FROM sqlite_schema WHERE type = 'view' AND name = ?1", view);
    if (!count || count->value_or(0) != 1) continue;
    if (db.connection.prepare("SELECT * FROM " + quote_ident(view) + " LIMIT 0")) continue;
    velk::ignore(rebuild(db, table), "a view left as it was is rebuilt at the next opening; its table reads as before");
  }
}

}  // namespace velk::core::db
