// Connection: one owned SQLite connection, with batches, prepared statements and small queries.
#include "core/db/sqlite/connection.hpp"

#include <sqlite3.h>

#include <utility>

namespace velk::core::db {

velk::Expected<Connection, SqliteError> Connection::open(std::string_view target, int flags) {
  if (target.find('\0') != std::string_view::npos) {
    return std::unexpected(SqliteError{SQLITE_CANTOPEN, "the path holds a zero character"});
  }
  const std::string name(target);
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  Connection connection(raw);  // owns the handle even when opening failed
  if (rc != SQLITE_OK) {
    if (raw == nullptr) return std::unexpected(SqliteError{rc, ""});
    return std::unexpected(failure_on(raw, sqlite3_extended_errcode(raw)));
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, busy_timeout_ms);
  return connection;
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

velk::Expected<void, SqliteError> Connection::exec(std::string_view sql) const {
  const std::string text(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  SqliteError error{sqlite3_extended_errcode(db_), message != nullptr ? message : ""};
  sqlite3_free(message);
  return std::unexpected(std::move(error));
}

velk::Expected<Statement, SqliteError> Connection::prepare(std::string_view sql) const {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(raw);
    return std::unexpected(error_of(rc));
  }
  if (raw == nullptr) return std::unexpected(SqliteError{SQLITE_MISUSE, "empty statement"});
  return Statement(db_, raw);
}

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

velk::Expected<bool, SqliteError> Connection::main_is_read_only() const {
  const int answer = sqlite3_db_readonly(db_, "main");
  if (answer < 0) return std::unexpected(SqliteError{SQLITE_ERROR, "no database named main"});
  return answer == 1;
}

bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

SqliteError Connection::error_of(int rc) const {
  if (db_ == nullptr) return SqliteError{rc, ""};
  const int extended = sqlite3_extended_errcode(db_);
  return failure_on(db_, (extended & 0xFF) == (rc & 0xFF) ? extended : rc);
}

SqliteError failure_on(sqlite3* db, int code) {
  // SQLite keeps the system's error number of its last I/O failure until the next one, so it is
  // read only for a failure of that kind.
  const int primary = code & 0xFF;
  const int system = primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN ? sqlite3_system_errno(db) : 0;
  return SqliteError{code, sqlite3_errmsg(db), system};
}

}  // namespace velk::core::db
