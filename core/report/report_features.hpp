// What a desk's report request left out: the report and crosstab members of RequestFeatures.
#pragma once

#include <cstdint>
#include <vector>

#include "core/report/report_shapes.hpp"

namespace velk::core::report {

// Each flag or position marks a member the request did NOT send.
struct ReportFeatures {
  bool no_found_set = false;
  bool no_every_record = false;
  bool no_text_pt = false;
  bool no_web_template = false;
  // Crosstab layouts only; a layout of another kind leaves these false and empty.
  bool no_down_inner = false;
  bool no_across_inner = false;
  bool no_subtotals = false;
  bool no_more = false;
  bool no_side_by_side = false;
  bool no_last_columns = false;
  bool no_row_totals = false;
  bool no_average_label = false;
  bool no_shade_total_rows = false;
  // Positions of the totals sent without a shade: the cell's own total is 0 (its place kept when it
  // is absent) and the totals of `more` follow it.
  std::vector<std::uint32_t> totals_without_shade;
  bool operator==(const ReportFeatures&) const = default;
};

// The report's part of request_features: the four report keys, and for a crosstab its settings
// and the totals that came without a shade.
ReportFeatures report_features(const ReportShape& shape);

}  // namespace velk::core::report
