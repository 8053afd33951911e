// Connection: one owned SQLite connection, with batches, prepared statements and small queries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/db/sqlite/statement.hpp"
#include "core/expected.hpp"
#include "core/value/errors/sqlite_error.hpp"

struct sqlite3;

namespace velk::core::db {

// How long a statement waits for another connection's lock before it fails as busy.
inline constexpr int busy_timeout_ms = 5000;

class Connection {
 public:
  // Opens `target` (a path, ":memory:" or a "file:" URI when `flags` allow URIs) with the given
  // SQLite open flags and a busy timeout of 5 seconds. A target holding a zero byte is refused.
  static velk::Expected<Connection, SqliteError> open(std::string_view target, int flags);

  Connection() = default;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* handle() const { return db_; }
  explicit operator bool() const { return db_ != nullptr; }

  // Runs a batch of statements separated by semicolons; the first failure stops it.
  velk::Expected<void, SqliteError> exec(std::string_view sql) const;
  velk::Expected<Statement, SqliteError> prepare(std::string_view sql) const;

  // Runs one statement with ?1, ?2, ... bound to `args`, to its end.
  template <class... Args>
  velk::Expected<void, SqliteError> run(std::string_view sql, const Args&... args) const {
    auto stmt = prepare(sql);
    if (!stmt) return std::unexpected(stmt.error());
    stmt->bind_all(args...);
    return stmt->run();
  }

  // Column 0 of the first row as an integer or as text; none when there is no row or it is NULL.
  template <class... Args>
  velk::Expected<std::optional<std::int64_t>, SqliteError> first_int64(std::string_view sql,
                                                                       const Args&... args) const {
    auto stmt = prepare(sql);
    if (!stmt) return std::unexpected(stmt.error());
    stmt->bind_all(args...);
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row || stmt->column_is_null(0)) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(stmt->column_int64(0));
  }
  template <class... Args>
  velk::Expected<std::optional<std::string>, SqliteError> first_text(std::string_view sql, const Args&... args) const {
    auto stmt = prepare(sql);
    if (!stmt) return std::unexpected(stmt.error());
    stmt->bind_all(args...);
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::optional<std::string>();
    return stmt->column_optional_text(0);
  }

  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  // Whether the schema "main" is read-only (a read-only or immutable connection).
  velk::Expected<bool, SqliteError> main_is_read_only() const;
  // Whether a transaction is open on this connection.
  bool in_transaction() const;
  // The connection's last error, for a result code returned by a direct library call.
  SqliteError error_of(int rc) const;

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

}  // namespace velk::core::db
