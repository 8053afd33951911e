// The parts of a report definition: page, record choice, sort keys, questions, totals and columns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/report/neighbour_records.hpp"
#include "core/report/report_enums.hpp"

namespace velk::core {

// Paper, orientation and one margin on all four sides.
struct Page {
  Paper paper = Paper::a4;
  Orientation orientation = Orientation::portrait;
  float margin_mm = 15.0F;
  bool operator==(const Page&) const = default;
};

// Which records a report covers: all, those of a saved find (by name), or those of its own find.
// Adjacently tagged: {"records": "saved", "value": "Late"}.
namespace records {
struct All {
  bool operator==(const All&) const = default;
};
struct Saved {
  std::string name;
  bool operator==(const Saved&) const = default;
};
struct Only {
  Find find;
  bool operator==(const Only&) const = default;
};
}  // namespace records
using ReportRecords = std::variant<records::All, records::Saved, records::Only>;

struct SortBy {
  std::string field;
  bool descending = false;
  bool operator==(const SortBy&) const = default;
};

// One question a report asks each time it runs.
struct Parameter {
  std::string ask;
  std::string field;
  Asks test = Asks::is;
  bool operator==(const Parameter&) const = default;
};

// One figure worked out over a set of records; "struct Total".
struct Total {
  std::string field;
  Summary summary = Summary::count;
  std::optional<std::string> label;  // written as null when absent
  std::optional<Shade> shade;        // left out when absent
  bool operator==(const Total&) const = default;
};

// One column of a list layout; its type name in read errors is "Column".
struct ReportColumn {
  std::optional<std::string> via;
  std::string field;
  std::optional<std::string> heading;
  std::uint16_t width = 1;
  bool operator==(const ReportColumn&) const = default;
};

}  // namespace velk::core
