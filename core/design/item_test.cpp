// Form items, their rectangles and appearance values on every road, with the refusals.
#include "core/design/item.hpp"

#include <gtest/gtest.h>

#include "core/json/roads_testing.hpp"

namespace velk::core::design {
namespace item_test {

using namespace json::road_checks;

constexpr Rect kAt{2, 10, 60, 20};
constexpr std::string_view kAtText = R"({"x":2,"y":10,"w":60,"h":20})";

std::string with_at(std::string_view before, std::string_view after) {
  return std::string(before) + std::string(kAtText) + std::string(after);
}

TEST(ItemJson, EveryKindRoundTrips) {
  item::Field plain{"surname", kAt};
  expect_round_trip(
      Item{plain},
      with_at(
          R"({"item":"field","field":"surname","at":)",
          R"(,"label":null,"label_at":"above","style_name":null,"via":null,"read_only":false,"label_width":"third"})"));
  item::Field full{"city", kAt, "Town", LabelAt::left, "Body", "Lives", true, label_width::Cells{12}, true};
  expect_round_trip(
      Item{full},
      with_at(
          R"({"item":"field","field":"city","at":)",
          R"(,"label":"Town","label_at":"left","style_name":"Body","via":"Lives","read_only":true,"label_width":{"cells":12},"several":true})"));
  expect_round_trip(Item{item::Text{"Title", kAt}},
                    with_at(R"({"item":"text","text":"Title","at":)", R"(,"style":"normal","style_name":null})"));
  expect_round_trip(
      Item{item::Text{"t", kAt, TextStyle::heading, "Big",
                      VariableBox{"_var_x", "Total", LabelAt::hidden, label_width::Fit{}}}},
      with_at(
          R"({"item":"text","text":"t","at":)",
          R"(,"style":"heading","style_name":"Big","variable":{"ident":"_var_x","label":"Total","label_at":"hidden","label_width":"fit"}})"));
  expect_round_trip(Item{item::Box{kAt}}, with_at(R"({"item":"box","at":)", "}"));
  expect_round_trip(
      Item{item::Related{"Orders", {}, kAt, {}, false}},
      with_at(R"({"item":"related","relationship":"Orders","columns":[],"at":)", R"(,"sort":null,"read_only":false})"));
  expect_round_trip(Item{item::Related{"Orders", {"a", "b"}, kAt, SortKey{"a", true}, true}},
                    with_at(R"({"item":"related","relationship":"Orders","columns":["a","b"],"at":)",
                            R"(,"sort":{"field":"a","descending":true},"read_only":true})"));
  expect_round_trip(Item{item::Button{"Go", kAt, {}}},
                    with_at(R"({"item":"button","label":"Go","at":)", R"(,"steps":[]})"));
  expect_round_trip(Item{item::Button{"Go", kAt, {step::ShowAll{}}}},
                    with_at(R"({"item":"button","label":"Go","at":)", R"(,"steps":[{"step":"show_all"}]})"));
}

TEST(ItemJson, ReadsLenientForms) {
  struct Case {
    std::string input, written;
  };
  const Case cases[] = {
      {with_at(R"({"at":)", R"(,"item":"box"})"), with_at(R"({"item":"box","at":)", "}")},
      {with_at(R"({"item":"field","field":"f","several":false,"style":"heading","at":)", "}"),
       with_at(
           R"({"item":"field","field":"f","at":)",
           R"(,"label":null,"label_at":"above","style_name":null,"via":null,"read_only":false,"label_width":"third"})")},
      {with_at(R"({"item":"text","text":"t","variable":null,"at":)", "}"),
       with_at(R"({"item":"text","text":"t","at":)", R"(,"style":"normal","style_name":null})")},
      {R"(["text","Title",[1,2,30,4]])",
       R"({"item":"text","text":"Title","at":{"x":1,"y":2,"w":30,"h":4},"style":"normal","style_name":null})"},
  };
  for (const Case& c : cases) expect_reads_as<Item>(c.input, c.written);
  // A fifth key beside the rectangle's four is skipped.
  expect_reads_as<Item>(R"({"item":"box","at":{"x":0,"y":0,"w":65535,"h":1,"z":7}})",
                        R"({"item":"box","at":{"x":0,"y":0,"w":65535,"h":1}})");
  expect_reads_as<Item>(
      R"({"item":"field","field":"f","at":[0,0,1,1],"label_at":{"left":null},"label_width":{"third":null}})",
      R"({"item":"field","field":"f","at":{"x":0,"y":0,"w":1,"h":1},"label":null,"label_at":"left","style_name":null,"via":null,"read_only":false,"label_width":"third"})");
  expect_reads_as<Item>(
      R"({"item":"field","field":"f","at":[0,0,1,1],"label_at":{"left":{}}})",
      R"({"item":"field","field":"f","at":{"x":0,"y":0,"w":1,"h":1},"label":null,"label_at":"left","style_name":null,"via":null,"read_only":false,"label_width":"third"})");
}

TEST(ItemJson, TagByPositionOnlyInBufferedContent) {
  // Inside a report's certificate layout the item is held first; there 2 is a box.
  EXPECT_EQ(via_content<Item>(with_at(R"({"item":2,"at":)", "}")), Item{item::Box{kAt}});
  EXPECT_EQ(refusal(via_content<Item>(with_at(R"({"item":5,"at":)", "}"))),
            "invalid value: integer `5`, expected variant index 0 <= i < 5");
  EXPECT_EQ(refusal(via_text<Item>(with_at(R"({"item":2,"at":)", "}"))),
            "invalid type: integer `2`, expected variant identifier");
}

TEST(ItemJson, Refusals) {
  struct Case {
    std::string input;
    std::string_view message;
  };
  const Case cases[] = {
      {"null", "invalid type: null, expected internally tagged enum Item"},
      {R"("box")", "invalid type: string \"box\", expected internally tagged enum Item"},
      {with_at(R"({"at":)", "}"), "missing field `item`"},
      {"[]", "missing field `item`"},
      {with_at(R"({"item":"box","item":"box","at":)", "}"), "duplicate field `item`"},
      {with_at(R"({"item":"Field","at":)", "}"),
       "unknown variant `Field`, expected one of `field`, `text`, `box`, `related`, `button`"},
      {R"({"item":"field","field":"f"})", "missing field `at`"},
      {with_at(R"({"item":"field","at":)", "}"), "missing field `field`"},
      {with_at(R"({"item":"text","at":)", "}"), "missing field `text`"},
      {with_at(R"({"item":"related","at":)", "}"), "missing field `relationship`"},
      {with_at(R"({"item":"button","at":)", "}"), "missing field `label`"},
      {with_at(R"({"item":"box","at":)", R"(,"at":{}})"), "duplicate field `at`"},
      {R"(["field","f"])", "invalid length 1, expected struct variant Item::Field with 9 elements"},
      {R"(["box"])", "invalid length 0, expected struct variant Item::Box with 1 element"},
      {R"(["box",[0,0,1,1],1])", "invalid length 2, expected 1 element in sequence"},
      {R"(["related","Orders"])", "invalid length 2, expected struct variant Item::Related with 5 elements"},
      {with_at(R"({"item":"field","field":5,"at":)", "}"), "invalid type: integer `5`, expected a string"},
      {with_at(R"({"item":"field","field":"f","via":3,"at":)", "}"), "invalid type: integer `3`, expected a string"},
      {with_at(R"({"item":"related","relationship":"r","columns":[1],"at":)", "}"),
       "invalid type: integer `1`, expected a string"},
      {with_at(R"({"item":"field","field":"f","read_only":null,"at":)", "}"), "invalid type: null, expected a boolean"},
      {with_at(R"({"item":"field","field":"f","several":1,"at":)", "}"),
       "invalid type: integer `1`, expected a boolean"},
      {with_at(R"({"item":"related","relationship":"r","columns":null,"at":)", "}"),
       "invalid type: null, expected a sequence"},
      {with_at(R"({"item":"button","label":"b","steps":null,"at":)", "}"), "invalid type: null, expected a sequence"},
      {with_at(R"({"item":"button","label":"b","steps":[{"step":"run_find"}],"at":)", "}"), "missing field `name`"},
      {with_at(R"({"item":"related","relationship":"r","sort":{"descending":true},"at":)", "}"),
       "missing field `field`"},
      {with_at(R"({"item":"related","relationship":"r","sort":[],"at":)", "}"),
       "invalid length 0, expected struct SortKey with 2 elements"},
      {with_at(R"({"item":"related","relationship":"r","sort":["a",true,1],"at":)", "}"),
       "invalid length 3, expected 2 elements in sequence"},
      {with_at(R"({"item":"text","text":"t","variable":{"label":"x"},"at":)", "}"), "missing field `ident`"},
      {with_at(R"({"item":"text","text":"t","variable":[],"at":)", "}"),
       "invalid length 0, expected struct VariableBox with 4 elements"},
      {with_at(R"({"item":"text","text":"t","variable":5,"at":)", "}"),
       "invalid type: integer `5`, expected struct VariableBox"},
      {R"({"item":"box","at":5})", "invalid type: integer `5`, expected struct Rect"},
      {R"({"item":"box","at":{"x":1,"y":2,"w":3}})", "missing field `h`"},
      {R"({"item":"box","at":{"x":1,"x":1,"y":2,"w":3,"h":4}})", "duplicate field `x`"},
      {R"({"item":"box","at":[1,2,3]})", "invalid length 3, expected struct Rect with 4 elements"},
      {R"({"item":"box","at":[1,2,3,4,5]})", "invalid length 5, expected 4 elements in sequence"},
      {R"({"item":"box","at":{"x":1,"y":2,"w":65536,"h":4}})", "invalid value: integer `65536`, expected u16"},
      {R"({"item":"box","at":{"x":-1,"y":2,"w":6,"h":4}})", "invalid value: integer `-1`, expected u16"},
      {R"({"item":"box","at":{"x":2.5,"y":2,"w":6,"h":4}})", "invalid type: floating point `2.5`, expected u16"},
      {R"({"item":"box","at":{"x":"1","y":2,"w":6,"h":4}})", "invalid type: string \"1\", expected u16"},
      {R"({"item":"box","at":{"x":null,"y":2,"w":6,"h":4}})", "invalid type: null, expected u16"},
  };
  for (const Case& c : cases) expect_refused<Item>(c.input, c.message);
}

TEST(ItemLooksJson, EnumerationsRoundTripAndCount) {
  struct Case {
    LabelWidth value;
    std::string_view text;
  };
  const Case cases[] = {{label_width::Third{}, R"("third")"},
                        {label_width::Fit{}, R"("fit")"},
                        {label_width::Cells{0}, R"({"cells":0})"},
                        {label_width::Cells{1}, R"({"cells":1})"},
                        {label_width::Cells{9}, R"({"cells":9})"},
                        {label_width::Cells{10}, R"({"cells":10})"},
                        {label_width::Cells{65535}, R"({"cells":65535})"}};
  for (const Case& c : cases) expect_round_trip(c.value, c.text);
  EXPECT_EQ(json::byte_count(LabelWidth{label_width::Cells{12}}), 12u);
  EXPECT_EQ(json::byte_count(LabelWidth{label_width::Fit{}}), 5u);
  expect_round_trip(TextStyle::subheading, R"("subheading")");
  EXPECT_EQ(json::byte_count(TextStyle::subheading), 12u);
  EXPECT_EQ(json::byte_count(TextStyle::heading), 9u);
  expect_round_trip(LabelAt::hidden, R"("hidden")");
  EXPECT_EQ(json::byte_count(LabelAt::left), 6u);
}

TEST(ItemLooksJson, BufferedRefusals) {
  // Items are read through buffered content, so these are the messages a form's reader meets.
  struct Case {
    std::string_view input, message;
  };
  const Case label_width_cases[] = {
      {R"("cells")", "invalid type: unit variant, expected newtype variant"},
      {R"({"cells":65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"cells":-1})", "invalid value: integer `-1`, expected u16"},
      {R"({"cells":2.5})", "invalid type: floating point `2.5`, expected u16"},
      {R"({"cells":"3"})", "invalid type: string \"3\", expected u16"},
      {R"("Third")", "unknown variant `Third`, expected one of `third`, `fit`, `cells`"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"fit":1})", "invalid type: integer `1`, expected unit"},
      {"null", "invalid type: null, expected string or map"},
      {"2", "invalid type: integer `2`, expected string or map"},
  };
  for (const Case& c : label_width_cases) EXPECT_EQ(refusal(via_content<LabelWidth>(c.input)), c.message) << c.input;
  EXPECT_EQ(via_content<LabelWidth>(R"({"third":null})"), LabelWidth{label_width::Third{}});

  const Case label_at_cases[] = {
      {R"("Left")", "unknown variant `Left`, expected one of `above`, `left`, `hidden`"},
      {R"("LEFT")", "unknown variant `LEFT`, expected one of `above`, `left`, `hidden`"},
      {R"(" left")", "unknown variant ` left`, expected one of `above`, `left`, `hidden`"},
      {R"({"left":1})", "invalid type: integer `1`, expected unit"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"left":null,"above":null})", "invalid value: map, expected map with a single key"},
      {"null", "invalid type: null, expected string or map"},
      {"1", "invalid type: integer `1`, expected string or map"},
  };
  for (const Case& c : label_at_cases) EXPECT_EQ(refusal(via_content<LabelAt>(c.input)), c.message) << c.input;
  EXPECT_EQ(refusal(via_content<TextStyle>(R"("Normal")")),
            "unknown variant `Normal`, expected one of `heading`, `subheading`, `normal`");
}

TEST(ItemLooksJson, NullIsNotAbsentInAnItem) {
  expect_refused<Item>(R"({"item":"field","field":"f","at":[0,0,1,1],"label_at":null})",
                       "invalid type: null, expected string or map");
  expect_refused<Item>(R"({"item":"field","field":"f","at":[0,0,1,1],"label_width":null})",
                       "invalid type: null, expected string or map");
  expect_refused<Item>(R"({"item":"text","text":"t","at":[0,0,1,1],"style":null})",
                       "invalid type: null, expected string or map");
}

}  // namespace item_test
}  // namespace velk::core::design
