// Which crosstabs need a newer desk, one look at a time.
#include "core/report/crosstab/crosstab_looks.hpp"

#include <functional>

#include <gtest/gtest.h>

namespace velk::core::report {
namespace crosstab_looks_test {

Total figure(std::optional<Shade> shade = std::nullopt) { return Total{"amount", Summary::sum, std::nullopt, shade}; }

TEST(CrosstabLooks, EachNewerLookAloneNeedsANewerDesk) {
  const struct {
    const char* what;
    std::function<void(layout::Crosstab&)> set;
    bool newer;
  } cases[] = {
      {"nothing set", [](layout::Crosstab&) {}, false},
      {"three more figures", [](layout::Crosstab& x) { x.more.assign(3, figure()); }, false},
      {"four more figures", [](layout::Crosstab& x) { x.more.assign(4, figure()); }, true},
      {"side by side without more figures", [](layout::Crosstab& x) { x.side_by_side = true; }, false},
      {"side by side with one more figure",
       [](layout::Crosstab& x) {
         x.side_by_side = true;
         x.more = {figure()};
       },
       true},
      {"last columns", [](layout::Crosstab& x) { x.last_columns = 0; }, true},
      {"row totals as totals", [](layout::Crosstab& x) { x.row_totals = TotalKind::total; }, false},
      {"row totals as averages", [](layout::Crosstab& x) { x.row_totals = TotalKind::average; }, true},
      {"no row totals", [](layout::Crosstab& x) { x.row_totals = TotalKind::neither; }, true},
      {"an average label alone", [](layout::Crosstab& x) { x.average_label = "Mean"; }, false},
      {"shaded total rows", [](layout::Crosstab& x) { x.shade_total_rows = Shade::grey; }, true},
      {"a shaded cell", [](layout::Crosstab& x) { x.cell = figure(Shade::yellow); }, true},
      {"a shaded more figure", [](layout::Crosstab& x) { x.more = {figure(), figure(Shade::blue)}; }, true},
      {"inner groups and no subtotals",
       [](layout::Crosstab& x) {
         x.down_inner = {"city"};
         x.across_inner = {"month"};
         x.subtotals = false;
       },
       false},
  };
  for (const auto& c : cases) {
    layout::Crosstab x;
    x.down = "region";
    x.across = "year";
    x.cell = figure();
    c.set(x);
    EXPECT_EQ(crosstab_needs_newer_desk(Layout{x}), c.newer) << c.what;
  }
}

TEST(CrosstabLooks, OtherLayoutsNeverDo) {
  EXPECT_FALSE(crosstab_needs_newer_desk(Layout{layout::List{}}));
  EXPECT_FALSE(crosstab_needs_newer_desk(Layout{layout::Chart{ChartKind::pie, "region", figure(Shade::green)}}));
}

}  // namespace crosstab_looks_test
}  // namespace velk::core::report
