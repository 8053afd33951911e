// Binding a list of stored values to a statement's ?1 .. ?n in order.
#pragma once

#include <variant>
#include <vector>

#include "core/db/sqlite/statement.hpp"
#include "core/value/sql_value.hpp"

namespace velk::core::db {

inline Statement& bind_value(Statement& stmt, int index, const SqlValue& value) {
  std::visit(
      [&](const auto& v) {
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, SqlNull>) {
          stmt.bind(index, nullptr);
        } else if constexpr (std::is_same_v<T, SqlBlob>) {
          stmt.bind_blob(index, v.bytes);
        } else {
          stmt.bind(index, v);
        }
      },
      value);
  return stmt;
}

// As bind_value, but a text or a blob is read by SQLite where it lies instead of copied, so it must
// stay as it is until the statement is reset or goes: for values held beside a statement that is
// stepped and given back while they stand.
inline Statement& bind_value_in_place(Statement& stmt, int index, const SqlValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return stmt.bind_in_place(index, *text);
  if (const auto* blob = std::get_if<SqlBlob>(&value)) return stmt.bind_blob_in_place(index, blob->bytes);
  return bind_value(stmt, index, value);
}

inline Statement& bind_values(Statement& stmt, const std::vector<SqlValue>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) bind_value(stmt, static_cast<int>(i + 1), values[i]);
  return stmt;
}

}  // namespace velk::core::db
