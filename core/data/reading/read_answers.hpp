// The small records of the reading, filling and export answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/data/reading/row.hpp"
#include "core/json/json.hpp"

namespace velk::core::data {

struct Records {
  std::vector<std::string> columns;
  std::vector<Row> rows;
  bool operator==(const Records&) const = default;
};

constexpr auto describe(json::For<Records>) {
  return json::record("Records", json::member("columns", &Records::columns), json::member("rows", &Records::rows));
}

struct Located {
  std::optional<std::uint64_t> position;  // none: the find leaves the record out
  bool operator==(const Located&) const = default;
};

constexpr auto describe(json::For<Located>) {
  return json::record("Located", json::member("position", &Located::position));
}

struct Filled {
  std::uint64_t changed = 0;
  bool operator==(const Filled&) const = default;
};

constexpr auto describe(json::For<Filled>) { return json::record("Filled", json::member("changed", &Filled::changed)); }

struct Exported {
  std::uint64_t records = 0;
  bool operator==(const Exported&) const = default;
};

constexpr auto describe(json::For<Exported>) {
  return json::record("Exported", json::member("records", &Exported::records));
}

struct CsvText {
  std::string text;
  std::uint64_t records = 0;
  bool operator==(const CsvText&) const = default;
};

constexpr auto describe(json::For<CsvText>) {
  return json::record("CsvText", json::member("text", &CsvText::text), json::member("records", &CsvText::records));
}

}  // namespace velk::core::data
