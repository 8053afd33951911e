// A result column read as the value SQLite stores.
#pragma once

#include "core/db/sqlite/statement.hpp"
#include "core/value/convert/convert.hpp"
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

// A result column read as a value of the field's kind, as value_from_column reads its stored value;
// the column's class is asked once, and a text or a whole number of its own field's kind is read
// from SQLite once, without a stored copy first.
// The kind of value a text stored in a field of `type` is read as: a date, a time or a timestamp in
// a field of that kind, a text anywhere else.
inline ValueKind stored_text_kind(const FieldType& type) {
  switch (field_kind(type)) {
    case FieldKind::date: return ValueKind::date;
    case FieldKind::time: return ValueKind::time;
    case FieldKind::timestamp: return ValueKind::timestamp;
    default: return ValueKind::text;
  }
}

inline Value column_value(const FieldType& type, const Statement& stmt, int column) {
  switch (stmt.column_type(column)) {
    case ColumnType::null: return Value::null();
    case ColumnType::text:
      switch (stored_text_kind(type)) {
        case ValueKind::date: return Value::date(stmt.column_text(column));
        case ValueKind::time: return Value::time(stmt.column_text(column));
        case ValueKind::timestamp: return Value::timestamp(stmt.column_text(column));
        default: return Value::text(stmt.column_text(column));
      }
    case ColumnType::integer:
      if (field_kind(type) == FieldKind::integer) return Value::integer(stmt.column_int64(column));
      return value_from_column(type, SqlValue(stmt.column_int64(column)));
    case ColumnType::real: return value_from_column(type, SqlValue(stmt.column_double(column)));
    case ColumnType::blob: break;
  }
  return value_from_column(type, SqlValue(SqlBlob{stmt.column_blob(column)}));
}

}  // namespace velk::core::schema
