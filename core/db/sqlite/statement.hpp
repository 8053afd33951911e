// Statement: an owned prepared SQLite statement with bound parameters and column readers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/value/errors/sqlite_error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace velk::core::db {

// The failure of the last call on `db` that answered `code`: the code, SQLite's message and, for an
// I/O failure, the system's error number behind it.
SqliteError failure_on(sqlite3* db, int code);

// The five storage classes a column value can have.
enum class ColumnType { integer, real, text, blob, null };

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binders take the parameter's number (1 for ?1). A failed bind is kept and reported by the
  // next step(), so a chain of binds needs no checks of its own.
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, std::nullptr_t);
  // Text SQLite reads where it lies instead of copying: it must stay as it is until the statement
  // is reset or goes.
  Statement& bind_in_place(int index, std::string_view text);
  Statement& bind_blob(int index, std::span<const std::uint8_t> bytes);
  // Bytes read where they lie, as bind_in_place.
  Statement& bind_blob_in_place(int index, std::span<const std::uint8_t> bytes);
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, nullptr);
  }
  // Binds ?1, ?2, ... in order.
  template <class... Args>
  Statement& bind_all(const Args&... args) {
    int index = 0;
    (bind(++index, args), ...);
    return *this;
  }

  // Runs the statement one step: true with a row to read, false when it is done.
  velk::Expected<bool, SqliteError> step();
  // Steps until done, for statements that return no rows the caller needs.
  velk::Expected<void, SqliteError> run();
  // Resets for another run with new bindings; the bindings are cleared too.
  void reset();

  int column_count() const;
  ColumnType column_type(int column) const;
  bool column_is_null(int column) const { return column_type(column) == ColumnType::null; }
  std::int64_t column_int64(int column) const;
  double column_double(int column) const;
  // The column as text, read leniently: invalid UTF-8 becomes U+FFFD.
  std::string column_text(int column) const;
  // The column's bytes as SQLite holds them, without any check.
  std::string column_bytes(int column) const;
  std::vector<std::uint8_t> column_blob(int column) const;
  std::optional<std::string> column_optional_text(int column) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  std::optional<SqliteError> bind_error_;
  void note_bind(int rc);
};

}  // namespace velk::core::db
