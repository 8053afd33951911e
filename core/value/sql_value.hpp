// SqlValue: a value as SQLite stores it in a column: NULL, INTEGER, REAL, TEXT or BLOB.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/namespaces.hpp"

namespace velk::core::value {

struct SqlNull {
  bool operator==(const SqlNull&) const = default;
};
struct SqlBlob {
  std::vector<std::uint8_t> bytes;
  bool operator==(const SqlBlob&) const = default;
};

// TEXT is UTF-8 in a std::string.
using SqlValue = std::variant<SqlNull, std::int64_t, double, std::string, SqlBlob>;

}  // namespace velk::core::value
