// The answers of the report commands: saved reports, groups and figures of a run, crosstab and
// chart runs, the run itself and the pin board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/report/report.hpp"
#include "core/report/neighbour_records.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::report {

struct SavedReport {
  Report report;
  std::optional<std::string> folder;
  std::string created_at;
  std::string updated_at;
  bool operator==(const SavedReport&) const = default;
};
constexpr auto describe(json::For<SavedReport>) {
  return json::record("SavedReport", json::member("report", &SavedReport::report),
                      json::member("folder", &SavedReport::folder, json::defaulted),
                      json::member("created_at", &SavedReport::created_at),
                      json::member("updated_at", &SavedReport::updated_at));
}

struct Figure {
  std::string field;
  Summary summary = Summary::count;
  Value value;
  bool operator==(const Figure&) const = default;
};
constexpr auto describe(json::For<Figure>) {
  return json::record("Figure", json::member("field", &Figure::field), json::member("summary", &Figure::summary),
                      json::member("value", &Figure::value));
}

struct Group {
  Value key;
  std::vector<std::vector<Value>> rows;
  std::uint64_t count = 0;
  std::vector<Figure> totals;
  std::vector<std::int64_t> ids;
  bool operator==(const Group&) const = default;
};
constexpr auto describe(json::For<Group>) {
  return json::record("Group", json::member("key", &Group::key), json::member("rows", &Group::rows),
                      json::member("count", &Group::count), json::member("totals", &Group::totals),
                      json::member("ids", &Group::ids, json::defaulted));
}

struct CrosstabDown {
  Value key;
  std::vector<Value> cells;
  Value total;
  std::vector<Value> averages;  // left out when empty
  bool operator==(const CrosstabDown&) const = default;
};
constexpr auto describe(json::For<CrosstabDown>) {
  return json::record("CrosstabDown", json::member("key", &CrosstabDown::key),
                      json::member("cells", &CrosstabDown::cells), json::member("total", &CrosstabDown::total),
                      json::member("averages", &CrosstabDown::averages, json::omit_default));
}

struct CrosstabLine {
  std::vector<Value> keys;
  std::vector<Value> cells;
  Value total;
  std::vector<Value> averages;  // left out when empty
  bool operator==(const CrosstabLine&) const = default;
};
constexpr auto describe(json::For<CrosstabLine>) {
  return json::record("CrosstabLine", json::member("keys", &CrosstabLine::keys),
                      json::member("cells", &CrosstabLine::cells), json::member("total", &CrosstabLine::total),
                      json::member("averages", &CrosstabLine::averages, json::omit_default));
}

struct CrosstabFigures {
  FieldDef field;
  Summary summary = Summary::count;
  std::vector<std::vector<Value>> cells;
  std::vector<Value> totals;
  std::vector<Value> column_totals;
  Value grand_total;
  bool operator==(const CrosstabFigures&) const = default;
};
constexpr auto describe(json::For<CrosstabFigures>) {
  return json::record("CrosstabFigures", json::member("field", &CrosstabFigures::field),
                      json::member("summary", &CrosstabFigures::summary),
                      json::member("cells", &CrosstabFigures::cells), json::member("totals", &CrosstabFigures::totals),
                      json::member("column_totals", &CrosstabFigures::column_totals),
                      json::member("grand_total", &CrosstabFigures::grand_total));
}

struct CrosstabLevels {
  std::vector<FieldDef> down_fields;
  std::vector<FieldDef> across_fields;
  std::vector<std::vector<Value>> across;
  std::vector<CrosstabLine> down;
  std::vector<Value> column_totals;
  std::vector<CrosstabFigures> more;  // left out when empty
  bool operator==(const CrosstabLevels&) const = default;
};
constexpr auto describe(json::For<CrosstabLevels>) {
  return json::record("CrosstabLevels", json::member("down_fields", &CrosstabLevels::down_fields),
                      json::member("across_fields", &CrosstabLevels::across_fields),
                      json::member("across", &CrosstabLevels::across), json::member("down", &CrosstabLevels::down),
                      json::member("column_totals", &CrosstabLevels::column_totals),
                      json::member("more", &CrosstabLevels::more, json::omit_default));
}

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
constexpr auto describe(json::For<CrosstabRun>) {
  return json::record("CrosstabRun", json::member("across", &CrosstabRun::across),
                      json::member("down", &CrosstabRun::down),
                      json::member("column_totals", &CrosstabRun::column_totals),
                      json::member("grand_total", &CrosstabRun::grand_total),
                      json::member("levels", &CrosstabRun::levels, json::defaulted),
                      json::member("more", &CrosstabRun::more, json::omit_default),
                      json::member("all_columns", &CrosstabRun::all_columns, json::omit_default),
                      json::member("averages", &CrosstabRun::averages, json::omit_default),
                      json::member("average_columns", &CrosstabRun::average_columns, json::omit_default),
                      json::member("average_blank_left_out", &CrosstabRun::average_blank_left_out, json::omit_default));
}

struct ChartRun {
  std::vector<Value> labels;
  std::vector<Value> figures;
  Value total;
  bool operator==(const ChartRun&) const = default;
};
constexpr auto describe(json::For<ChartRun>) {
  return json::record("ChartRun", json::member("labels", &ChartRun::labels),
                      json::member("figures", &ChartRun::figures), json::member("total", &ChartRun::total));
}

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
constexpr auto describe(json::For<RunReport>) {
  return json::record(
      "RunReport", json::member("report", &RunReport::report), json::member("columns", &RunReport::columns),
      json::member("column_fields", &RunReport::column_fields), json::member("groups", &RunReport::groups),
      json::member("total_rows", &RunReport::total_rows), json::member("listed_rows", &RunReport::listed_rows),
      json::member("totals", &RunReport::totals), json::member("crosstab", &RunReport::crosstab, json::defaulted),
      json::member("chart", &RunReport::chart, json::defaulted),
      json::member("answers", &RunReport::answers, json::defaulted));
}

struct PinBoard {
  std::vector<std::string> reports;
  std::vector<std::string> queries;
  bool operator==(const PinBoard&) const = default;
};
constexpr auto describe(json::For<PinBoard>) {
  return json::record("PinBoard", json::member("reports", &PinBoard::reports),
                      json::member("queries", &PinBoard::queries));
}

}  // namespace velk::core::report
