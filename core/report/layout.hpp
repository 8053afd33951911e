// Report layouts: list, certificate, labels (with its label sheet), letter, crosstab and chart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/report/neighbour_records.hpp"
#include "core/report/report_parts.hpp"

namespace velk::core::report {

// Labels across and down one sheet, their size and place, and the order records fill them.
struct LabelSheet {
  std::uint8_t columns = 0;
  std::uint8_t rows = 0;
  float label_w_mm = 0;
  float label_h_mm = 0;
  float margin_top_mm = 0;
  float margin_left_mm = 0;
  float gap_x_mm = 0;
  float gap_y_mm = 0;
  FillOrder order = FillOrder::across;
  bool operator==(const LabelSheet&) const = default;
};
constexpr auto describe(json::For<LabelSheet>) {
  return json::record("LabelSheet", json::member("columns", &LabelSheet::columns),
                      json::member("rows", &LabelSheet::rows), json::member("label_w_mm", &LabelSheet::label_w_mm),
                      json::member("label_h_mm", &LabelSheet::label_h_mm),
                      json::member("margin_top_mm", &LabelSheet::margin_top_mm),
                      json::member("margin_left_mm", &LabelSheet::margin_left_mm),
                      json::member("gap_x_mm", &LabelSheet::gap_x_mm, json::defaulted),
                      json::member("gap_y_mm", &LabelSheet::gap_y_mm, json::defaulted),
                      json::member("order", &LabelSheet::order, json::defaulted));
}

// Internally tagged by "layout"; variant names in declaration order.
namespace layout {
struct List {
  std::vector<ReportColumn> columns;
  std::optional<std::string> group_by;  // written as null when absent
  std::vector<Total> totals;
  bool operator==(const List&) const = default;
};
struct Certificate {
  Form form;
  bool operator==(const Certificate&) const = default;
};
struct Labels {
  std::string text;
  LabelSheet sheet;
  bool operator==(const Labels&) const = default;
};
struct Letter {
  std::string text;
  bool operator==(const Letter&) const = default;
};
struct Crosstab {
  std::string down;
  std::string across;
  Total cell;
  std::vector<std::string> down_inner;
  std::vector<std::string> across_inner;
  bool subtotals = true;
  // Written also when empty, false or absent ([], false, null): a sharing host tells an older
  // desk's crosstab by the keys it lacks.
  std::vector<Total> more;
  bool side_by_side = false;
  std::optional<std::uint16_t> last_columns;
  std::optional<TotalKind> row_totals;
  std::optional<std::string> average_label;
  std::optional<Shade> shade_total_rows;
  bool operator==(const Crosstab&) const = default;
};
struct Chart {
  ChartKind kind = ChartKind::bar;
  std::string label;
  Total cell;
  bool operator==(const Chart&) const = default;
};
}  // namespace layout
struct Layout
    : std::variant<layout::List, layout::Certificate, layout::Labels, layout::Letter, layout::Crosstab, layout::Chart> {
  using variant::variant;
};
constexpr auto describe(json::For<Layout>) {
  using namespace layout;
  return json::internally_tagged<Layout>(
      "Layout", "layout",
      json::alt<List>("list", json::member("columns", &List::columns),
                      json::member("group_by", &List::group_by, json::defaulted),
                      json::member("totals", &List::totals, json::defaulted)),
      json::alt<Certificate>("certificate", json::member("form", &Certificate::form)),
      json::alt<Labels>("labels", json::member("text", &Labels::text), json::member("sheet", &Labels::sheet)),
      json::alt<Letter>("letter", json::member("text", &Letter::text)),
      json::alt<Crosstab>("crosstab", json::member("down", &Crosstab::down), json::member("across", &Crosstab::across),
                          json::member("cell", &Crosstab::cell),
                          json::member("down_inner", &Crosstab::down_inner, json::defaulted),
                          json::member("across_inner", &Crosstab::across_inner, json::defaulted),
                          json::member("subtotals", &Crosstab::subtotals, json::defaulted),
                          json::member("more", &Crosstab::more, json::defaulted),
                          json::member("side_by_side", &Crosstab::side_by_side, json::defaulted),
                          json::member("last_columns", &Crosstab::last_columns, json::defaulted),
                          json::member("row_totals", &Crosstab::row_totals, json::defaulted),
                          json::member("average_label", &Crosstab::average_label, json::defaulted),
                          json::member("shade_total_rows", &Crosstab::shade_total_rows, json::defaulted)),
      json::alt<Chart>("chart", json::member("kind", &Chart::kind), json::member("label", &Chart::label),
                       json::member("cell", &Chart::cell)));
}

}  // namespace velk::core::report
