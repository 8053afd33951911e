// The small records of the reading, filling and export answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/data/row.hpp"

namespace velk::core {

struct Records {
  std::vector<std::string> columns;
  std::vector<Row> rows;
  bool operator==(const Records&) const = default;
};

struct Located {
  std::optional<std::uint64_t> position;  // none: the find leaves the record out
  bool operator==(const Located&) const = default;
};

struct Filled {
  std::uint64_t changed = 0;
  bool operator==(const Filled&) const = default;
};

struct Exported {
  std::uint64_t records = 0;
  bool operator==(const Exported&) const = default;
};

struct CsvText {
  std::string text;
  std::uint64_t records = 0;
  bool operator==(const CsvText&) const = default;
};

}  // namespace velk::core
