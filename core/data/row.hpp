// Row, Audit and RowPage: records of a user table as the engine hands them out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/value/value.hpp"

namespace velk::core {

// The four audit columns; a member is none when its column holds NULL (or the table lacks them).
struct Audit {
  std::optional<std::string> created_at;
  std::optional<std::string> created_by;
  std::optional<std::string> updated_at;
  std::optional<std::string> updated_by;
  bool operator==(const Audit&) const = default;
};

// `values` follows the `columns` of the answer that carries the row, by position.
struct Row {
  std::int64_t id = 0;
  std::int64_t version = 0;
  std::vector<Value> values;
  Audit audit;
  bool operator==(const Row&) const = default;
};

struct RowPage {
  std::vector<std::string> columns;  // idents of the fields the caller may see
  std::vector<Row> rows;             // at most 1,000
  std::uint64_t offset = 0;
  std::uint64_t total = 0;
  std::uint64_t table_total = 0;
  bool operator==(const RowPage&) const = default;
};

}  // namespace velk::core
