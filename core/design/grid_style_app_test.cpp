// Grids, styles, apps and their saved forms on every road, with the refusals.
#include "core/design/app.hpp"
#include "core/design/grid.hpp"
#include "core/design/style.hpp"

#include <gtest/gtest.h>

#include "core/json/roads_testing.hpp"

namespace velk::core::design {
namespace grid_style_app_test {

using namespace json::road_checks;

TEST(GridJson, RoundTripsAndReads) {
  expect_round_trip(Grid{"Phone list", {{"surname", 160}, {"phone", {}}}},
                    R"({"name":"Phone list","columns":[{"field":"surname","width":160},{"field":"phone"}]})");
  expect_round_trip(Grid{"", {{"a", 0}, {"a", 65535}}},
                    R"({"name":"","columns":[{"field":"a","width":0},{"field":"a","width":65535}]})");
  expect_round_trip(Grid{"\x1f\"\\é"}, R"({"name":"\u001f\"\\é","columns":[]})");
  expect_reads_as<Grid>(R"({"name":"Phone list"})", R"({"name":"Phone list","columns":[]})");
  expect_reads_as<Grid>(R"(["Phone list"])", R"({"name":"Phone list","columns":[]})");
  expect_reads_as<Grid>(R"(["Phone list",[["phone",120]]])",
                        R"({"name":"Phone list","columns":[{"field":"phone","width":120}]})");
  expect_reads_as<Grid>(R"({"Name":"x","name":"g","hidden":true,"columns":[{"field":"phone","width":null}]})",
                        R"({"name":"g","columns":[{"field":"phone"}]})");
  expect_round_trip(SavedGrid{Grid{"g"}, "2026-08-24 17:02:11", "ä"},
                    R"({"grid":{"name":"g","columns":[]},"created_at":"2026-08-24 17:02:11","updated_at":"ä"})");
  expect_reads_as<SavedGrid>(R"([["g"],"a","b"])",
                             R"({"grid":{"name":"g","columns":[]},"created_at":"a","updated_at":"b"})");
  expect_round_trip(GridDeleted{0}, R"({"steps":0})");
  expect_round_trip(GridDeleted{18446744073709551615u}, R"({"steps":18446744073709551615})");
}

TEST(GridJson, Refusals) {
  struct Case {
    std::string_view input, message;
  };
  const Case cases[] = {
      {R"({"columns":[]})", "missing field `name`"},
      {R"({"name":"g","name":"g"})", "duplicate field `name`"},
      {R"({"name":"g","columns":[{"width":1}]})", "missing field `field`"},
      {R"({"name":"g","columns":[{"field":"f","width":null,"width":1}]})", "duplicate field `width`"},
      {R"({"name":"g","columns":[{"field":"f","width":65536}]})", "invalid value: integer `65536`, expected u16"},
      {R"({"name":"g","columns":[{"field":"f","width":-1}]})", "invalid value: integer `-1`, expected u16"},
      {R"({"name":"g","columns":[{"field":"f","width":120.5}]})", "invalid type: floating point `120.5`, expected u16"},
      {R"({"name":"g","columns":[{"field":"f","width":"1"}]})", "invalid type: string \"1\", expected u16"},
      {"[]", "invalid length 0, expected struct Grid with 2 elements"},
      {R"(["g",[[]]])", "invalid length 0, expected struct Column with 2 elements"},
      {"5", "invalid type: integer `5`, expected struct Grid"},
      {R"({"name":"g","columns":[5]})", "invalid type: integer `5`, expected struct Column"},
      {R"({"name":1})", "invalid type: integer `1`, expected a string"},
      {R"({"name":"g","columns":{}})", "invalid type: map, expected a sequence"},
  };
  for (const Case& c : cases) expect_refused<Grid>(c.input, c.message);
  EXPECT_EQ(refusal(via_text<Grid>(R"(["g",[],1])")), "trailing characters");
  EXPECT_EQ(refusal(via_content<Grid>(R"(["g",[],1])")), "invalid length 3, expected 2 elements in sequence");
  expect_refused<SavedGrid>(R"({"grid":{"name":"g"}})", "missing field `created_at`");
  expect_refused<SavedGrid>(R"([{"name":"g"},"a"])", "invalid length 2, expected struct SavedGrid with 3 elements");
  expect_refused<std::vector<SavedGrid>>(R"({})", "invalid type: map, expected a sequence");
  expect_refused<GridDeleted>(R"({"steps":-1})", "invalid value: integer `-1`, expected u64");
  expect_refused<GridDeleted>(R"({"steps":1.5})", "invalid type: floating point `1.5`, expected u64");
  expect_refused<GridDeleted>("{}", "missing field `steps`");
  expect_refused<GridDeleted>(R"({"steps":1,"steps":1})", "duplicate field `steps`");
  // As the payload of the answer grid_deleted it is the content of a Response variant.
  json::Result<json::Content> held = json::content_from_text("[]");
  json::Failure failure;
  GridDeleted out;
  EXPECT_FALSE(json::read_variant_content(json::ContentRoad{&*held, &failure}, out, "Response", "GridDeleted"));
  EXPECT_EQ(failure.error.message, "invalid type: sequence, expected struct variant Response::GridDeleted");
}

TEST(StyleJson, RoundTripsAndReads) {
  constexpr std::string_view body =
      R"({"name":"Body","size_pt":12,"bold":false,"italic":false,"align":"left","color":"#000000"})";
  expect_round_trip(Style{"Body", 12}, body);
  expect_round_trip(Style{"", 0, true, true, Align::center, "red"},
                    R"({"name":"","size_pt":0,"bold":true,"italic":true,"align":"center","color":"red"})");
  expect_reads_as<Style>(R"({"name":"Body","size_pt":12})", body);
  expect_reads_as<Style>(R"(["Body",12])", body);
  expect_reads_as<Style>(
      R"({"color":"#000000","align":"left","x":{"y":[]},"italic":false,"bold":false,"size_pt":12,"name":"Body"})",
      body);
  expect_reads_as<Style>(
      R"(["Body",12,true,false,"right","#1d4ed8"])",
      R"({"name":"Body","size_pt":12,"bold":true,"italic":false,"align":"right","color":"#1d4ed8"})");
  expect_reads_as<Style>(
      R"({"name":"B","size_pt":255,"align":{"center":null}})",
      R"({"name":"B","size_pt":255,"bold":false,"italic":false,"align":"center","color":"#000000"})");
  expect_round_trip(
      SavedStyle{Style{"B", 9}, "a", "b"},
      R"({"style":{"name":"B","size_pt":9,"bold":false,"italic":false,"align":"left","color":"#000000"},"created_at":"a","updated_at":"b"})");
  expect_reads_as<SavedStyle>(
      R"({"updated_at":"b","style":{"name":"B","size_pt":9},"created_at":"a","more":1})",
      R"({"style":{"name":"B","size_pt":9,"bold":false,"italic":false,"align":"left","color":"#000000"},"created_at":"a","updated_at":"b"})");
}

TEST(StyleJson, Refusals) {
  struct Case {
    std::string_view input, message;
  };
  const Case cases[] = {
      {"null", "invalid type: null, expected struct Style"},
      {"[]", "invalid length 0, expected struct Style with 6 elements"},
      {R"(["B"])", "invalid length 1, expected struct Style with 6 elements"},
      {R"({"name":"B","size_pt":12,"color":null})", "invalid type: null, expected a string"},
      {R"({"name":"B","size_pt":256})", "invalid value: integer `256`, expected u8"},
      {R"({"name":"B","size_pt":-1})", "invalid value: integer `-1`, expected u8"},
      {R"({"name":"B","size_pt":12.0})", "invalid type: floating point `12.0`, expected u8"},
      {R"({"name":"B","size_pt":"12"})", "invalid type: string \"12\", expected u8"},
      {R"({"name":"B","size_pt":12,"bold":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"name":"B","size_pt":12,"align":"middle"})",
       "unknown variant `middle`, expected one of `left`, `center`, `right`"},
      {R"({"name":"B","size_pt":12,"align":"Center"})",
       "unknown variant `Center`, expected one of `left`, `center`, `right`"},
      {R"({"name":"B","size_pt":12,"bold":true,"bold":true})", "duplicate field `bold`"},
      {R"({})", "missing field `name`"},
      {R"({"name":"B"})", "missing field `size_pt`"},
  };
  for (const Case& c : cases) expect_refused<Style>(c.input, c.message);
  // An alignment that is no name: the text reader has no value to take, held content names what it found.
  EXPECT_EQ(refusal(via_text<Style>(R"({"name":"B","size_pt":1,"align":null})")), "expected value");
  EXPECT_EQ(refusal(via_content<Style>(R"({"name":"B","size_pt":1,"align":null})")),
            "invalid type: null, expected string or map");
  EXPECT_EQ(refusal(via_content<Style>(R"({"name":"B","size_pt":1,"align":{}})")),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(refusal(via_content<Style>(R"({"name":"B","size_pt":1,"align":1})")),
            "invalid type: integer `1`, expected string or map");
  EXPECT_EQ(refusal(via_text<Style>(R"(["B",1,false,false,"left","#000000",1])")), "trailing characters");
  EXPECT_EQ(refusal(via_content<Style>(R"(["B",1,false,false,"left","#000000",1])")),
            "invalid length 7, expected 6 elements in sequence");
  expect_refused<std::vector<SavedStyle>>("[null]", "invalid type: null, expected struct SavedStyle");
  expect_refused<SavedStyle>(R"([["s",1],"a"])", "invalid length 2, expected struct SavedStyle with 3 elements");
}

TEST(AppJson, RoundTripsAndRefusals) {
  expect_round_trip(App{"Sales", {"orders", "people", "orders"}},
                    R"({"name":"Sales","tables":["orders","people","orders"]})");
  expect_round_trip(App{"", {}}, R"({"name":"","tables":[]})");
  expect_round_trip(std::vector<App>{}, "[]");
  expect_reads_as<App>(R"({"tables":[],"name":"S","x":null})", R"({"name":"S","tables":[]})");
  expect_reads_as<App>(R"(["S",["t"]])", R"({"name":"S","tables":["t"]})");
  struct Case {
    std::string_view input, message;
  };
  const Case cases[] = {
      {"null", "invalid type: null, expected struct App"},
      {"[]", "invalid length 0, expected struct App with 2 elements"},
      {R"(["S"])", "invalid length 1, expected struct App with 2 elements"},
      {R"({"name":1,"tables":[]})", "invalid type: integer `1`, expected a string"},
      {R"({"name":"S","tables":null})", "invalid type: null, expected a sequence"},
      {R"({"name":"S","tables":[1]})", "invalid type: integer `1`, expected a string"},
      {R"({"name":"S","name":"S","tables":[]})", "duplicate field `name`"},
      {"{}", "missing field `name`"},
      {R"({"name":"S"})", "missing field `tables`"},
  };
  for (const Case& c : cases) expect_refused<App>(c.input, c.message);
  EXPECT_EQ(refusal(via_text<App>(R"(["S",[],1])")), "trailing characters");
  EXPECT_EQ(refusal(via_content<App>(R"(["S",[],1])")), "invalid length 3, expected 2 elements in sequence");
  expect_refused<std::vector<App>>("{}", "invalid type: map, expected a sequence");
}

}  // namespace grid_style_app_test
}  // namespace velk::core::design
