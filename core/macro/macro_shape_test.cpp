// Step and macro probes tell which members a desk wrote; a probe that does not read fails whole.
#include "core/macro/macro_shape.hpp"

#include <gtest/gtest.h>

namespace velk::core::macro {
namespace macro_shape_test {

template <class T>
json::Result<T> probe(std::string_view text) {
  return json::from_text<T>(text);
}

StepShape shape(std::string step, bool web_page = false, bool form = false, bool app = false, bool grid = false) {
  return StepShape{std::move(step), web_page, form, app, grid};
}

TEST(StepShapeJson, Reads) {
  struct Case {
    std::string_view text;
    StepShape want;
  };
  const Case cases[] = {
      {R"({"step":"export_records","web_page":null})", shape("export_records", true)},
      {R"({"step":"export_records"})", shape("export_records")},
      {"{}", shape("")},
      {R"(["show_form",0,0,0,0])", shape("show_form", true, true, true, true)},
      {R"(["show_form"])", shape("show_form")},
      {R"({"Step":"show_all"})", shape("")},
      {R"({"step":"no_such_kind","form":{"deep":[[[]]]},"grid":false})",
       shape("no_such_kind", false, true, false, true)},
      {R"({"app":"A","step":"open_table","table":"T"})", shape("open_table", false, false, true)},
  };
  for (const Case& c : cases) {
    json::Result<StepShape> got = probe<StepShape>(c.text);
    ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error().text();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(StepShapeJson, Refusals) {
  for (std::string_view bad :
       {R"(["show_form",0,0,0,0,0])", R"({"step":"show_form","step":"show_all"})", R"({"step":null})",
        R"({"form":1,"form":2})", "null", R"("show_all")", "{", R"({"step" "x"})"}) {
    EXPECT_FALSE(probe<StepShape>(bad).has_value()) << bad;
  }
}

TEST(MacroShapeJson, Reads) {
  json::Result<MacroShape> m =
      probe<MacroShape>(R"({"name":"Monthly","steps":[{"step":"show_form","form":"Main"}],"key":null})");
  ASSERT_TRUE(m.has_value()) << m.error().text();
  EXPECT_EQ(*m, (MacroShape{{shape("show_form", false, true)}, true}));
  EXPECT_EQ(*probe<MacroShape>(R"({"name":"Monthly","steps":[{"step":"show_form","form":"Main"}]})"),
            (MacroShape{{shape("show_form", false, true)}, false}));
  EXPECT_EQ(*probe<MacroShape>(R"({"name":"Monthly"})"), MacroShape{});
  EXPECT_EQ(*probe<MacroShape>(R"([[{"step":"a"},{"step":"a"},{"step":"b"}],"F1"])"),
            (MacroShape{{shape("a"), shape("a"), shape("b")}, true}));
  EXPECT_EQ(*probe<std::optional<MacroShape>>("null"), std::nullopt);
}

TEST(MacroShapeJson, Refusals) {
  for (std::string_view bad : {R"({"steps":null})", R"({"steps":[],"steps":[]})", R"({"key":1,"key":2})",
                               R"([[],null,1])", R"({"steps":[{"step":1}]})", R"({"steps":[1]})", "true"}) {
    EXPECT_FALSE(probe<MacroShape>(bad).has_value()) << bad;
  }
  EXPECT_EQ(probe<MacroShape>(R"({"steps":[],"steps":[]})").error().message, "duplicate field `steps`");
  EXPECT_EQ(probe<MacroShape>("true").error().message, "invalid type: boolean `true`, expected struct MacroShape");
}

TEST(MacroShapeJson, SkippedValuesMayNestDeeperThanTheBudget) {
  std::string deep = R"({"name":)";
  for (int i = 0; i < 300; ++i) deep += "[";
  for (int i = 0; i < 300; ++i) deep += "]";
  deep += R"(,"key":null})";
  json::Result<MacroShape> m = probe<MacroShape>(deep);
  ASSERT_TRUE(m.has_value()) << m.error().text();
  EXPECT_TRUE(m->key);
}

}  // namespace macro_shape_test
}  // namespace velk::core::macro
