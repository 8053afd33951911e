// The parts of a report definition: page, record choice, sort keys, questions, totals and columns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json/float32_codec.hpp"
#include "core/json/json.hpp"
#include "core/report/neighbour_records.hpp"
#include "core/report/report_enums.hpp"

namespace velk::core::report {

// Paper, orientation and one margin on all four sides; every member may be left out.
struct Page {
  Paper paper = Paper::a4;
  Orientation orientation = Orientation::portrait;
  float margin_mm = 15.0F;
  bool operator==(const Page&) const = default;
};
constexpr auto describe(json::For<Page>) {
  return json::record("Page", json::member("paper", &Page::paper, json::defaulted),
                      json::member("orientation", &Page::orientation, json::defaulted),
                      json::member("margin_mm", &Page::margin_mm, json::defaulted));
}

// Which records a report covers: all, those of a saved find (by name), or those of its own find.
// Adjacently tagged: {"records":"saved","value":"Late"}; its name in messages is "Records".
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
struct ReportRecords : std::variant<records::All, records::Saved, records::Only> {
  using variant::variant;
};
constexpr auto describe(json::For<ReportRecords>) {
  return json::adjacently_tagged<ReportRecords>("Records", "records", "value", json::alt<records::All>("all"),
                                                json::newtype<records::Saved>("saved", &records::Saved::name),
                                                json::newtype<records::Only>("only", &records::Only::find));
}

struct SortBy {
  std::string field;
  bool descending = false;
  bool operator==(const SortBy&) const = default;
};
constexpr auto describe(json::For<SortBy>) {
  return json::record("SortBy", json::member("field", &SortBy::field),
                      json::member("descending", &SortBy::descending, json::defaulted));
}

// One question a report asks each time it runs.
struct Parameter {
  std::string ask;
  std::string field;
  Asks test = Asks::is;
  bool operator==(const Parameter&) const = default;
};
constexpr auto describe(json::For<Parameter>) {
  return json::record("Parameter", json::member("ask", &Parameter::ask), json::member("field", &Parameter::field),
                      json::member("test", &Parameter::test));
}

// One figure worked out over a set of records.
struct Total {
  std::string field;
  Summary summary = Summary::count;
  std::optional<std::string> label;  // written as null when absent
  std::optional<Shade> shade;        // written as null when absent
  bool operator==(const Total&) const = default;
};
constexpr auto describe(json::For<Total>) {
  return json::record("Total", json::member("field", &Total::field), json::member("summary", &Total::summary),
                      json::member("label", &Total::label, json::defaulted),
                      json::member("shade", &Total::shade, json::defaulted));
}

// One column of a list layout; its name in messages is "Column".
struct ReportColumn {
  std::optional<std::string> via;
  std::string field;
  std::optional<std::string> heading;
  std::uint16_t width = 1;
  bool operator==(const ReportColumn&) const = default;
};
constexpr auto describe(json::For<ReportColumn>) {
  return json::record("Column", json::member("via", &ReportColumn::via, json::defaulted),
                      json::member("field", &ReportColumn::field),
                      json::member("heading", &ReportColumn::heading, json::defaulted),
                      json::member("width", &ReportColumn::width, json::defaulted));
}

}  // namespace velk::core::report
