// A result column read as the value SQLite stores.
#pragma once

#include "core/db/statement.hpp"
#include "core/value/sql_value.hpp"

namespace velk::core::schema {

inline SqlValue stored_value(const Statement& stmt, int column) {
  switch (stmt.column_type(column)) {
    case ColumnType::null: return SqlNull{};
    case ColumnType::integer: return stmt.column_int64(column);
    case ColumnType::real: return stmt.column_double(column);
    case ColumnType::blob: return SqlBlob{stmt.column_blob(column)};
    default: return stmt.column_text(column);
  }
}

}  // namespace velk::core::schema
