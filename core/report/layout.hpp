// Report layouts: list, certificate, labels (with its label sheet), letter, crosstab and chart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/report/neighbour_records.hpp"
#include "core/report/report_parts.hpp"

namespace velk::core {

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
  std::vector<Total> more;                   // left out when empty
  bool side_by_side = false;                 // left out when false
  std::optional<std::uint16_t> last_columns;  // left out when absent, as are the three below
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
using Layout = std::variant<layout::List, layout::Certificate, layout::Labels, layout::Letter, layout::Crosstab,
                            layout::Chart>;

}  // namespace velk::core
