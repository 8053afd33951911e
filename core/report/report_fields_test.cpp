// Looking up the fields a crosstab layout and a report's columns name.
#include "core/report/report_fields.hpp"

#include <gtest/gtest.h>

namespace velk::core::report {
namespace report_fields_test {

FieldDef field(std::string ident) {
  FieldDef f;
  f.ident = std::move(ident);
  f.display_name = f.ident + " name";
  return f;
}

std::vector<std::string> idents(const std::vector<FieldDef>& fields) {
  std::vector<std::string> out;
  for (const FieldDef& f : fields) out.push_back(f.ident);
  return out;
}

const std::vector<FieldDef> fields{field("region"), field("year"), field("qty")};

TEST(CrosstabLevelFields, FirstThenFurtherInOrder) {
  const std::vector<std::string> inner{"year", "region"};
  auto levels = crosstab_level_fields(std::string("qty"), inner, fields);
  ASSERT_TRUE(levels.has_value());
  EXPECT_EQ(idents(*levels), (std::vector<std::string>{"qty", "year", "region"}));
  auto no_first = crosstab_level_fields(std::nullopt, inner, fields);
  ASSERT_TRUE(no_first.has_value());
  EXPECT_EQ(idents(*no_first), (std::vector<std::string>{"year", "region"}));
  EXPECT_FALSE(crosstab_level_fields(std::string("gone"), {}, fields).has_value());
}

TEST(FigureFields, UnknownFieldStopsTheRequest) {
  const std::vector<Total> figures{{"qty", Summary::sum, {}, {}}, {"gone", Summary::count, {}, {}}};
  auto found = figure_fields(figures, fields);
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error().text(), "no field 'gone'");
}

TEST(ReportColumnFields, OwnAndRelatedFields) {
  RelatedFields related;
  related[related_field_key("Orders", "total")] = field("total");
  const std::vector<ReportColumn> columns{{{}, "region", {}, 1}, {"Orders", "total", {}, 1}};
  auto found = report_column_fields(columns, fields, related);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(idents(*found), (std::vector<std::string>{"region", "total"}));
  const std::vector<ReportColumn> wrong_via{{"Invoices", "total", {}, 1}};
  EXPECT_FALSE(report_column_fields(wrong_via, fields, related).has_value());
}

}  // namespace report_fields_test
}  // namespace velk::core::report
