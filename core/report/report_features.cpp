// What a desk's report request left out.
#include "core/report/report_features.hpp"

namespace velk::core {

ReportFeatures report_features(const ReportShape& shape) {
  ReportFeatures f;
  f.no_found_set = !shape.found_set;
  f.no_every_record = !shape.every_record;
  f.no_text_pt = !shape.text_pt;
  f.no_web_template = !shape.web_template;
  if (!shape.layout || shape.layout->layout != "crosstab") return f;
  const LayoutShape& l = *shape.layout;
  f.no_down_inner = !l.down_inner;
  f.no_across_inner = !l.across_inner;
  f.no_subtotals = !l.subtotals;
  f.no_more = !l.more.has_value();
  f.no_side_by_side = !l.side_by_side;
  f.no_last_columns = !l.last_columns;
  f.no_row_totals = !l.row_totals;
  f.no_average_label = !l.average_label;
  f.no_shade_total_rows = !l.shade_total_rows;
  f.cell_without_shade = l.cell.has_value() && !l.cell->shade;
  if (l.more) {
    for (std::uint32_t i = 0; i < l.more->size(); ++i) {
      if (!(*l.more)[i].shade) f.more_without_shade.push_back(i);
    }
  }
  return f;
}

}  // namespace velk::core
