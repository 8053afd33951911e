// The probes of a desk's form and macro tell which items and steps lack which keys.
#include "core/design/shape_findings.hpp"

#include <gtest/gtest.h>

namespace velk::core::design {
namespace shape_findings_test {

using Positions = std::vector<std::size_t>;

ItemShape kind(std::string k) {
  ItemShape s;
  s.item = std::move(k);
  return s;
}
StepShape step(std::string k, bool web_page = false, bool form = false, bool app = false, bool grid = false) {
  return StepShape{std::move(k), web_page, form, app, grid};
}

TEST(FormFindings, FieldWithOnlyItsRequiredKeys) {
  FormFindings f = form_request_features(FormShape{{kind("field")}});
  EXPECT_EQ(f.fields_without_style_name, Positions{0});
  EXPECT_EQ(f.fields_without_read_only, Positions{0});
  EXPECT_EQ(f.fields_without_label_width, Positions{0});
  EXPECT_TRUE(f.related_without_sort.empty());
  EXPECT_TRUE(f.no_via);
}

TEST(FormFindings, ViaFlag) {
  ItemShape with_via = kind("field");
  with_via.via = true;
  EXPECT_FALSE(form_request_features(FormShape{{kind("text"), kind("field"), with_via}}).no_via);
  EXPECT_TRUE(form_request_features(FormShape{{kind("text"), kind("box")}}).no_via);
  EXPECT_FALSE(form_request_features(FormShape{{kind("box")}}).no_via);
  EXPECT_FALSE(form_request_features(FormShape{}).no_via);
}

TEST(FormFindings, PositionsCountEveryItem) {
  ItemShape related = kind("related");
  related.read_only = true;
  FormFindings f =
      form_request_features(FormShape{{kind("box"), kind("field"), related, kind("mystery"), ItemShape{}}});
  EXPECT_EQ(f.fields_without_label_width, Positions{1});
  EXPECT_EQ(f.related_without_sort, Positions{2});
  EXPECT_TRUE(f.related_without_read_only.empty());
}

TEST(FormFindings, StepsAreNumberedAcrossButtons) {
  ItemShape first = kind("button"), second = kind("button");
  first.steps = {step("export_records", true), step("show_form")};
  second.steps = {step("export_records"), step("open_table", false, false, true), step("show_related", false, true)};
  FormFindings f = form_request_features(FormShape{{first, second}});
  EXPECT_EQ(f.steps.export_without_web_page, Positions{1});
  EXPECT_EQ(f.steps.export_count, 2u);
  EXPECT_EQ(f.steps.show_form_without_grid, Positions{0});
  EXPECT_TRUE(f.steps.open_table_without_app.empty());
  EXPECT_TRUE(f.steps.show_related_without_form.empty());
}

TEST(MacroFindings, KeyAndSteps) {
  MacroFindings m = macro_request_features(MacroShape{
      {step("show_form", false, true), step("show_form", false, true, false, true), step("show_related")}, false});
  EXPECT_TRUE(m.key_left_out);
  EXPECT_EQ(m.steps.show_form_without_grid, Positions{0});
  EXPECT_EQ(m.steps.show_related_without_form, Positions{0});
  EXPECT_FALSE(macro_request_features(MacroShape{{}, true}).key_left_out);
}

}  // namespace shape_findings_test
}  // namespace velk::core::design
