// The six columns every user table has besides its fields.
#pragma once

#include <array>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::schema {

inline constexpr std::array<std::string_view, 6> system_columns{"_id",         "_version",    "_created_at",
                                                                "_created_by", "_updated_at", "_updated_by"};

inline bool is_system_column(std::string_view name) {
  for (std::string_view column : system_columns) {
    if (column == name) return true;
  }
  return false;
}

}  // namespace velk::core::schema
