// The sharing host's probes of a desk's report: which of the newer keys the request carried.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/report/neighbour_records.hpp"

namespace velk::core {

// A mark is true when the key was there, whatever its value (null included).
struct TotalShape {
  bool shade = false;
  bool operator==(const TotalShape&) const = default;
};

struct LayoutShape {
  std::string layout;  // the kind tag as sent; empty when missing
  std::optional<FormShape> form;
  bool down_inner = false;
  bool across_inner = false;
  bool subtotals = false;
  std::optional<std::vector<TotalShape>> more;  // null reads as an empty list, which counts as sent
  std::optional<TotalShape> cell;
  bool side_by_side = false;
  bool last_columns = false;
  bool row_totals = false;
  bool average_label = false;
  bool shade_total_rows = false;
  bool operator==(const LayoutShape&) const = default;
};

struct ReportShape {
  bool found_set = false;
  bool every_record = false;
  bool text_pt = false;
  bool web_template = false;
  std::optional<LayoutShape> layout;
  bool operator==(const ReportShape&) const = default;
};

}  // namespace velk::core
