// Strict readers of a result row.
#include "core/db/sqlite/row_readers.hpp"

#include <sqlite3.h>

#include "core/db/sqlite/column_errors.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::db {
namespace {

velk::Expected<void, SqliteError> in_row(const Statement& stmt, int column) {
  if (column < 0 || column >= stmt.column_count()) return std::unexpected(column_out_of_range(column));
  return {};
}

// The column's bytes, which must be valid UTF-8; the caller has checked the storage class.
velk::Expected<std::string, SqliteError> checked_text(const Statement& stmt, int column) {
  std::string bytes = stmt.column_bytes(column);
  if (!is_valid_utf8(bytes)) return std::unexpected(invalid_utf8_column(column));
  return bytes;
}

template <class T, class Read>
velk::Expected<std::vector<T>, SqliteError> read_row(const Statement& stmt, Read read) {
  std::vector<T> out;
  const int n = stmt.column_count();
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto value = read(stmt, i);
    if (!value) return std::unexpected(value.error());
    out.push_back(std::move(*value));
  }
  return out;
}

}  // namespace

velk::Expected<void, SqliteError> check_parameter_count(const Statement& stmt, int bound) {
  const int takes = sqlite3_bind_parameter_count(stmt.handle());
  if (takes != bound) return std::unexpected(invalid_parameter_count(bound, takes));
  return {};
}

velk::Expected<std::string, SqliteError> read_text(const Statement& stmt, int column) {
  if (auto ok = in_row(stmt, column); !ok) return std::unexpected(ok.error());
  const ColumnType type = stmt.column_type(column);
  if (type != ColumnType::text) return std::unexpected(wrong_storage_class(column, type));
  return checked_text(stmt, column);
}

velk::Expected<std::optional<std::string>, SqliteError> read_optional_text(const Statement& stmt, int column) {
  if (auto ok = in_row(stmt, column); !ok) return std::unexpected(ok.error());
  if (stmt.column_is_null(column)) return std::optional<std::string>();
  auto text = read_text(stmt, column);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

velk::Expected<SqlValue, SqliteError> read_stored_value(const Statement& stmt, int column) {
  if (auto ok = in_row(stmt, column); !ok) return std::unexpected(ok.error());
  switch (stmt.column_type(column)) {
    case ColumnType::null: return SqlNull{};
    case ColumnType::integer: return stmt.column_int64(column);
    case ColumnType::real: return stmt.column_double(column);
    case ColumnType::blob: return SqlBlob{stmt.column_blob(column)};
    case ColumnType::text: break;
  }
  auto text = checked_text(stmt, column);
  if (!text) return std::unexpected(text.error());
  return SqlValue(std::move(*text));
}

velk::Expected<std::vector<SqlValue>, SqliteError> read_value_row(const Statement& stmt) {
  return read_row<SqlValue>(stmt, read_stored_value);
}

velk::Expected<std::vector<std::optional<std::string>>, SqliteError> read_optional_text_row(const Statement& stmt) {
  return read_row<std::optional<std::string>>(stmt, read_optional_text);
}

}  // namespace velk::core::db
