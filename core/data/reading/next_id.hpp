// Stepping a statement whose first column is a record's id.
#pragma once

#include <cstdint>
#include <optional>

#include "core/db/sqlite/statement.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// The id of the statement's next row; none past the last.
inline velk::Expected<std::optional<std::int64_t>, CoreError> next_id(db::Statement& stmt) {
  auto more = stmt.step();
  if (!more) return std::unexpected(CoreError(more.error()));
  if (!*more) return std::nullopt;
  if (stmt.column_type(0) != db::ColumnType::integer) {
    return std::unexpected(CoreError::invalid("a record's id is not a whole number"));
  }
  return stmt.column_int64(0);
}

}  // namespace velk::core::data
