// The fields a report reads, and the names a wording puts in braces.
#include "core/report/report_read_fields.hpp"

#include <gtest/gtest.h>

#include "core/json/json.hpp"

namespace velk::core::report {
namespace report_read_fields_test {

using Names = std::vector<std::string>;

TEST(TextFieldNames, OnlyPlainNamesEachOnce) {
  EXPECT_EQ(text_field_names("{Name} and {Name} and {name}"), (Names{"Name", "name"}));
  EXPECT_EQ(text_field_names("Dear {Name}, {{Name}} {} {x y} {Name"), (Names{"Name"}));
  EXPECT_EQ(text_field_names("{a_1}{b}{ c}{d"), (Names{"a_1", "b"}));
  EXPECT_EQ(text_field_names("{\xC3\xA9t\xC3\xA9}"), Names{});
  EXPECT_EQ(text_field_names(""), Names{});
}

TEST(ReportReadFields, EachLayoutThenSortsAndQuestions) {
  struct Case {
    std::string layout;
    Names expected;
  };
  const std::vector<Case> cases{
      {R"({"layout":"list","columns":[{"field":"a","width":1},{"via":"R","field":"far","width":1},{"field":"a","width":1}],"group_by":"g","totals":[{"field":"t","summary":"sum","label":null}]})",
       {"a", "a", "g", "t", "s", "q"}},
      {R"({"layout":"letter","text":"Dear {who}, {who} {x y}"})", {"who", "s", "q"}},
      {R"({"layout":"labels","text":"{l1}\n{l2}","sheet":{"columns":1,"rows":1,"label_w_mm":1,"label_h_mm":1,"margin_top_mm":0,"margin_left_mm":0}})",
       {"l1", "l2", "s", "q"}},
      {R"({"layout":"crosstab","down":"d","across":"a","cell":{"field":"c","summary":"sum","label":null},"down_inner":["di"],"across_inner":["ai"],"subtotals":true,"more":[{"field":"m","summary":"count","label":null}]})",
       {"d", "di", "a", "ai", "c", "m", "s", "q"}},
      {R"({"layout":"chart","kind":"pie","label":"l","cell":{"field":"c","summary":"count","label":null}})",
       {"l", "c", "s", "q"}},
      {R"({"layout":"certificate","form":{"name":"C","items":[{"item":"text","text":"To {who}","at":{"x":0,"y":0,"w":1,"h":1}},{"item":"field","field":"f","at":{"x":0,"y":0,"w":1,"h":1}},{"item":"field","field":"far","at":{"x":0,"y":0,"w":1,"h":1},"via":"R"}]}})",
       {"f", "who", "s", "q"}},
  };
  for (const Case& c : cases) {
    auto r = json::from_text<Report>(R"({"name":"R","table":"t","layout":)" + c.layout +
                                     R"(,"sort":[{"field":"s"}],"parameters":[{"ask":"?","field":"q","test":"is"}]})");
    ASSERT_TRUE(r) << c.layout << ": " << r.error().text();
    EXPECT_EQ(report_read_fields(*r), c.expected) << c.layout;
  }
}

TEST(ReportRelationships, ListColumnsOnlyEachOnce) {
  auto r = json::from_text<Report>(
      R"({"name":"R","table":"t","layout":{"layout":"list","columns":[{"via":"B","field":"x","width":1},{"via":"A","field":"y","width":1},{"via":"B","field":"z","width":1},{"field":"w","width":1}],"group_by":null,"totals":[]}})");
  ASSERT_TRUE(r);
  EXPECT_EQ(report_relationships(*r), (Names{"B", "A"}));
}

}  // namespace report_read_fields_test
}  // namespace velk::core::report
