// What a desk's report request left out.
#include "core/report/report_features.hpp"

#include "core/schema/names/name_lookups.hpp"

namespace velk::core::report {

ReportFeatures report_features(const ReportShape& shape) {
  ReportFeatures f;
  f.no_found_set = !shape.found_set.sent;
  f.no_every_record = !shape.every_record.sent;
  f.no_text_pt = !shape.text_pt.sent;
  f.no_web_template = !shape.web_template.sent;
  if (!shape.layout || shape.layout->layout != "crosstab") return f;
  const LayoutShape& l = *shape.layout;
  f.no_down_inner = !l.down_inner.sent;
  f.no_across_inner = !l.across_inner.sent;
  f.no_subtotals = !l.subtotals.sent;
  f.no_more = !l.more.sent;
  f.no_side_by_side = !l.side_by_side.sent;
  f.no_last_columns = !l.last_columns.sent;
  f.no_row_totals = !l.row_totals.sent;
  f.no_average_label = !l.average_label.sent;
  f.no_shade_total_rows = !l.shade_total_rows.sent;
  const std::uint8_t cell_shade = l.cell.has_value() && !l.cell->shade.sent ? 0 : 1;
  std::vector<std::uint8_t> more_shades;
  more_shades.reserve(l.more.totals.size());
  for (const TotalShape& total : l.more.totals) more_shades.push_back(total.shade.sent ? 1 : 0);
  for (const std::uint64_t at : zero_positions(cell_shade, more_shades, std::nullopt, {})) {
    f.totals_without_shade.push_back(static_cast<std::uint32_t>(at));
  }
  return f;
}

}  // namespace velk::core::report
