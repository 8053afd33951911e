// A desk's report request: which report and crosstab members it did not send.
#include "core/report/report_features.hpp"

#include <gtest/gtest.h>

namespace velk::core::report {
namespace report_features_test {

TEST(ReportFeatures, ReportKeysLeftOut) {
  ReportShape shape;
  shape.found_set.sent = true;  // sent, even as false or null
  ReportFeatures f = report_features(shape);
  EXPECT_FALSE(f.no_found_set);
  EXPECT_TRUE(f.no_every_record);
  EXPECT_TRUE(f.no_text_pt);
  EXPECT_TRUE(f.no_web_template);
  EXPECT_FALSE(f.no_down_inner);  // no crosstab: nothing of it is marked
}

TEST(ReportFeatures, CrosstabSettingsAndShadesLeftOut) {
  LayoutShape layout;
  layout.layout = "crosstab";
  layout.subtotals.sent = true;
  layout.cell = TotalShape{};
  layout.more = SentTotals{true, {TotalShape{Present{true}}, TotalShape{}, TotalShape{}}};
  ReportShape shape{{true}, {true}, {true}, {true}, layout};
  ReportFeatures f = report_features(shape);
  EXPECT_TRUE(f.no_down_inner);
  EXPECT_FALSE(f.no_subtotals);
  EXPECT_FALSE(f.no_more);
  EXPECT_EQ(f.totals_without_shade, (std::vector<std::uint32_t>{0, 2, 3}));
  // Without a cell, the cell's place is kept.
  LayoutShape no_cell = layout;
  no_cell.cell.reset();
  EXPECT_EQ(report_features(ReportShape{{true}, {true}, {true}, {true}, no_cell}).totals_without_shade,
            (std::vector<std::uint32_t>{2, 3}));

  layout.layout = "list";  // the marks of another kind are not looked at
  EXPECT_EQ(report_features(ReportShape{{true}, {true}, {true}, {true}, layout}), ReportFeatures{});
  layout.layout = "crosstab";
  layout.more = SentTotals{};  // left out: not sent
  EXPECT_TRUE(report_features(ReportShape{{true}, {true}, {true}, {true}, layout}).no_more);
}

}  // namespace report_features_test
}  // namespace velk::core::report
