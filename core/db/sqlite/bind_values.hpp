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

inline Statement& bind_values(Statement& stmt, const std::vector<SqlValue>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) bind_value(stmt, static_cast<int>(i + 1), values[i]);
  return stmt;
}

}  // namespace velk::core::db
