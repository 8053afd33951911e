// Whether a database error is a UNIQUE constraint refusing a row: the sign that another engine on
// the same file wrote the name between a name check and the write.
#pragma once

#include <variant>

#include "core/value/errors/core_error.hpp"

namespace velk::core::value {

inline bool is_unique_violation(const CoreError& error) {
  constexpr int constraint_unique = 2067;  // SQLITE_CONSTRAINT_UNIQUE
  const auto* sqlite = std::get_if<errors::Sqlite>(&error.variant());
  return sqlite != nullptr && sqlite->error.code == constraint_unique;
}

}  // namespace velk::core::value
