// The answers of the report commands: saved reports, groups and figures of a run, crosstab and
// chart runs, the run itself and the pin board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/report/report.hpp"
#include "core/report/neighbour_records.hpp"
#include "core/value/value.hpp"

namespace velk::core {

struct SavedReport {
  Report report;
  std::optional<std::string> folder;
  std::string created_at;
  std::string updated_at;
  bool operator==(const SavedReport&) const = default;
};

struct Figure {
  std::string field;
  Summary summary = Summary::count;
  Value value;
  bool operator==(const Figure&) const = default;
};

struct Group {
  Value key;
  std::vector<std::vector<Value>> rows;
  std::uint64_t count = 0;
  std::vector<Figure> totals;
  std::vector<std::int64_t> ids;
  bool operator==(const Group&) const = default;
};

struct CrosstabDown {
  Value key;
  std::vector<Value> cells;
  Value total;
  std::vector<Value> averages;  // left out when empty
  bool operator==(const CrosstabDown&) const = default;
};

struct CrosstabLine {
  std::vector<Value> keys;
  std::vector<Value> cells;
  Value total;
  std::vector<Value> averages;  // left out when empty
  bool operator==(const CrosstabLine&) const = default;
};

struct CrosstabFigures {
  FieldDef field;
  Summary summary = Summary::count;
  std::vector<std::vector<Value>> cells;
  std::vector<Value> totals;
  std::vector<Value> column_totals;
  Value grand_total;
  bool operator==(const CrosstabFigures&) const = default;
};

struct CrosstabLevels {
  std::vector<FieldDef> down_fields;
  std::vector<FieldDef> across_fields;
  std::vector<std::vector<Value>> across;
  std::vector<CrosstabLine> down;
  std::vector<Value> column_totals;
  std::vector<CrosstabFigures> more;  // left out when empty
  bool operator==(const CrosstabLevels&) const = default;
};

struct CrosstabRun {
  std::vector<Value> across;
  std::vector<CrosstabDown> down;
  std::vector<Value> column_totals;
  Value grand_total;
  std::optional<CrosstabLevels> levels;  // written as null when absent
  std::vector<CrosstabFigures> more;     // the rest are left out when empty, 0 or false
  std::uint64_t all_columns = 0;
  std::vector<Value> averages;
  std::uint64_t average_columns = 0;
  bool average_blank_left_out = false;
  bool operator==(const CrosstabRun&) const = default;
};

struct ChartRun {
  std::vector<Value> labels;
  std::vector<Value> figures;
  Value total;
  bool operator==(const ChartRun&) const = default;
};

struct RunReport {
  Report report;
  std::vector<std::string> columns;
  std::vector<FieldDef> column_fields;
  std::vector<Group> groups;
  std::uint64_t total_rows = 0;
  std::uint64_t listed_rows = 0;
  std::vector<Figure> totals;
  std::optional<CrosstabRun> crosstab;
  std::optional<ChartRun> chart;
  std::vector<Value> answers;
  bool operator==(const RunReport&) const = default;
};

struct PinBoard {
  std::vector<std::string> reports;
  std::vector<std::string> queries;
  bool operator==(const PinBoard&) const = default;
};

}  // namespace velk::core
