// The crosstab looks that need a newer desk.
#include "core/report/crosstab/crosstab_looks.hpp"

#include <algorithm>

namespace velk::core::report {

bool crosstab_needs_newer_desk(const Layout& layout) {
  const auto* x = std::get_if<layout::Crosstab>(&layout);
  if (x == nullptr) return false;
  const auto shaded = [](const Total& t) { return t.shade.has_value(); };
  return x->more.size() >= 4 || (x->side_by_side && !x->more.empty()) || x->last_columns.has_value() ||
         (x->row_totals && *x->row_totals != TotalKind::total) || x->shade_total_rows.has_value() || shaded(x->cell) ||
         std::any_of(x->more.begin(), x->more.end(), shaded);
}

}  // namespace velk::core::report
