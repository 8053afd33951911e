// What makes a database itself, carried from the file a restore replaced into the restored file.
#include "core/db/files/carry_identity.hpp"

#include <sqlite3.h>

#include <type_traits>
#include <utility>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"

namespace velk::core::db {
namespace {

// Short-lived connections with SQLite's defaults and the busy timeout: a file may be busy for
// a moment while its window lets it go.
velk::Expected<Connection, SqliteError> open_plain(const std::filesystem::path& path, bool write) {
  return Connection::open(path.native(), (write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX);
}

// A file that is missing, is not a database, or lacks the table or column asked for holds
// nothing to carry; anything else (a lock, an I/O error) is a failure worth reporting.
bool holds_nothing(const SqliteError& error) {
  const int code = error.primary_code();
  return code == SQLITE_CANTOPEN || code == SQLITE_NOTADB || code == SQLITE_ERROR;
}

velk::Expected<std::optional<std::string>, SqliteError> meta_of(const Connection& db, std::string_view key) {
  return db.first_text("SELECT value FROM _sys_meta WHERE key = ?1", key);
}

struct SourceIdentity {
  std::optional<std::string> id;
  std::optional<std::string> given_at;
};

velk::Expected<SourceIdentity, CoreError> read_source_identity(const std::filesystem::path& source) {
  auto db = open_plain(source, false);
  if (!db) {
    if (holds_nothing(db.error())) return SourceIdentity{};
    return std::unexpected(CoreError(db.error()));
  }
  auto id = meta_of(*db, "database_id");
  if (!id) {
    if (holds_nothing(id.error())) return SourceIdentity{};
    return std::unexpected(CoreError(id.error()));
  }
  auto given = meta_of(*db, "database_id_given_at");
  if (!given) return std::unexpected(CoreError(given.error()));
  return SourceIdentity{*id, *given};
}

// Runs `work` inside one write transaction on the target; a failure rolls all of it back.
template <class Work>
auto in_transaction(const Connection& db, Work work) -> decltype(work()) {
  if (auto begun = db.exec("BEGIN IMMEDIATE"); !begun) return std::unexpected(CoreError(begun.error()));
  auto result = work();
  if (!result) {
    velk::ignore(db.exec("ROLLBACK"), "already failing; SQLite rolls back the rest as the connection closes");
    return result;
  }
  if (auto committed = db.exec("COMMIT"); !committed) {
    if (db.in_transaction())
      velk::ignore(db.exec("ROLLBACK"), "already failing; SQLite rolls back the rest as the connection closes");
    return std::unexpected(CoreError(committed.error()));
  }
  return result;
}

// A failure of the transaction on the target, said to be the target's.
template <class T>
velk::Expected<T, CarryFailure> in_target(velk::Expected<T, CoreError> result) {
  if (!result) return std::unexpected(CarryFailure{true, std::move(result.error())});
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

}  // namespace

std::optional<std::string> read_file_meta_value(const std::filesystem::path& path, std::string_view key) {
  auto db = open_plain(path, false);
  if (!db) return std::nullopt;
  auto value = meta_of(*db, key);
  if (!value) return std::nullopt;
  return *value;
}

std::optional<std::string> read_file_database_id(const std::filesystem::path& path) {
  return read_file_meta_value(path, "database_id");
}

velk::Expected<bool, CarryFailure> carry_identity_meta(const std::filesystem::path& source,
                                                       const std::filesystem::path& target) {
  auto from = read_source_identity(source);
  if (!from) return std::unexpected(CarryFailure{false, from.error()});
  if (!from->id) return false;

  auto db = open_plain(target, true);
  if (!db) return std::unexpected(CarryFailure{true, CoreError(db.error())});
  return in_target(in_transaction(*db, [&]() -> velk::Expected<bool, CoreError> {
    auto own_id = meta_of(*db, "database_id");
    if (!own_id) return std::unexpected(CoreError(own_id.error()));
    if (*own_id == from->id) return false;
    auto given_at = meta_of(*db, "database_id_given_at");
    if (!given_at) return std::unexpected(CoreError(given_at.error()));
    auto backup_at = meta_of(*db, "backup_taken_at");
    if (!backup_at) return std::unexpected(CoreError(backup_at.error()));
    // Both times are local SQLite datetime texts, so their text order is their time order.
    const bool given_before_backup = !*given_at || !*backup_at || **given_at <= **backup_at;

    auto written = db->run(
        "INSERT INTO _sys_meta (key, value) VALUES (?1, ?2) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        "database_id", *from->id);
    if (!written) return std::unexpected(CoreError(written.error()));
    auto given = from->given_at ? db->run(
                                      "INSERT INTO _sys_meta (key, value) VALUES (?1, ?2) "
                                      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                      "database_id_given_at", *from->given_at)
                                : db->run("DELETE FROM _sys_meta WHERE key = ?1", "database_id_given_at");
    if (!given) return std::unexpected(CoreError(given.error()));
    return own_id->has_value() && given_before_backup;
  }));
}

velk::Expected<void, CarryFailure> carry_last_ids(const std::filesystem::path& source,
                                                  const std::filesystem::path& target) {
  std::vector<std::pair<std::string, std::int64_t>> last_ids;
  {
    auto db = open_plain(source, false);
    if (!db) {
      if (holds_nothing(db.error())) return {};
      return std::unexpected(CarryFailure{false, CoreError(db.error())});
    }
    auto stmt = db->prepare("SELECT table_ident, last_id FROM _sys_table_meta");
    if (!stmt) {
      if (holds_nothing(stmt.error())) return {};
      return std::unexpected(CarryFailure{false, CoreError(stmt.error())});
    }
    for (;;) {
      auto row = stmt->step();
      if (!row) return std::unexpected(CarryFailure{false, CoreError(row.error())});
      if (!*row) break;
      last_ids.emplace_back(stmt->column_bytes(0), stmt->column_int64(1));
    }
  }
  if (last_ids.empty()) return {};

  auto db = open_plain(target, true);
  if (!db) return std::unexpected(CarryFailure{true, CoreError(db.error())});
  return in_target(in_transaction(*db, [&]() -> velk::Expected<void, CoreError> {
    auto stmt = db->prepare("UPDATE _sys_table_meta SET last_id = max(last_id, ?2) WHERE table_ident = ?1");
    if (!stmt) return std::unexpected(CoreError(stmt.error()));
    for (const auto& [table, last_id] : last_ids) {
      stmt->bind(1, table).bind(2, last_id);
      if (auto done = stmt->run(); !done) return std::unexpected(CoreError(done.error()));
      stmt->reset();
    }
    return {};
  }));
}

}  // namespace velk::core::db
