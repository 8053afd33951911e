// Item and form probes tell which keys each item of a desk's form carried.
#include "core/design/form_shape.hpp"

#include <gtest/gtest.h>

#include "core/design/shape_findings.hpp"

namespace velk::core::design {
namespace form_shape_test {

template <class T>
json::Result<T> probe(std::string_view text) {
  return json::from_text<T>(text);
}

TEST(ItemShapeJson, Reads) {
  json::Result<ItemShape> field = probe<ItemShape>(R"({"item":"field","field":"f","at":{"x":0,"y":0,"w":1,"h":1}})");
  ASSERT_TRUE(field.has_value());
  ItemShape want;
  want.item = "field";
  EXPECT_EQ(*field, want);

  json::Result<ItemShape> all = probe<ItemShape>(
      R"({"style_name":null,"via":"v","label_width":{"cells":1},"sort":null,"read_only":false,"item":"x","steps":[{"step":"show_form","grid":"g"}]})");
  ASSERT_TRUE(all.has_value()) << all.error().text();
  EXPECT_TRUE(all->style_name && all->via && all->label_width && all->sort && all->read_only);
  EXPECT_EQ(all->item, "x");
  ASSERT_EQ(all->steps.size(), 1u);
  EXPECT_TRUE(all->steps[0].grid);

  // The array form: present elements set their flag, whatever their value.
  json::Result<ItemShape> arr = probe<ItemShape>(R"(["related",null,null,null])");
  ASSERT_TRUE(arr.has_value());
  EXPECT_EQ(arr->item, "related");
  EXPECT_TRUE(arr->style_name && arr->via && arr->label_width);
  EXPECT_FALSE(arr->sort || arr->read_only);
  EXPECT_EQ(*probe<ItemShape>("[]"), ItemShape{});
}

TEST(ItemShapeJson, Refusals) {
  for (std::string_view bad :
       {R"({"item":5})", R"({"steps":null})", R"({"via":1,"via":2})", R"({"item":"a","item":"b"})",
        R"(["box",0,0,0,0,0,[],1])", R"([1])", "null", R"({"steps":[{"step":"x","step":"y"}]})"}) {
    EXPECT_FALSE(probe<ItemShape>(bad).has_value()) << bad;
  }
}

TEST(FormShapeJson, ReadsAndRefuses) {
  EXPECT_EQ(*probe<FormShape>(R"({"name":"Card","width":96})"), FormShape{});
  EXPECT_EQ(*probe<FormShape>("[]"), FormShape{});
  EXPECT_EQ(probe<FormShape>(R"([[{"item":"box"}]])")->items.size(), 1u);
  EXPECT_FALSE(probe<FormShape>(R"({"items":null})").has_value());
  EXPECT_FALSE(probe<FormShape>(R"({"items":[],"items":[]})").has_value());
  EXPECT_FALSE(probe<FormShape>(R"("Card")").has_value());
  EXPECT_EQ(*probe<std::optional<FormShape>>("null"), std::nullopt);
}

TEST(FormShapeJson, FindingsOfAnOlderDesksForm) {
  json::Result<FormShape> sent = probe<FormShape>(
      R"({"name":"Card","items":[)"
      R"({"item":"box","at":[0,0,1,1]},)"
      R"({"item":"field","field":"f","at":[0,0,1,1],"style_name":null},)"
      R"({"item":"button","label":"A","at":[0,0,1,1],"steps":[{"step":"export_records","web_page":null}]},)"
      R"({"item":"button","label":"B","at":[0,0,1,1],"steps":[{"step":"export_records"}]}]})");
  ASSERT_TRUE(sent.has_value()) << sent.error().text();
  FormFindings f = form_request_features(*sent);
  EXPECT_TRUE(f.fields_without_style_name.empty());
  EXPECT_EQ(f.fields_without_label_width, std::vector<std::size_t>{1});
  EXPECT_EQ(f.steps.export_without_web_page, std::vector<std::size_t>{1});
  EXPECT_EQ(f.steps.export_count, 2u);
  EXPECT_TRUE(f.no_via);
}

}  // namespace form_shape_test
}  // namespace velk::core::design
