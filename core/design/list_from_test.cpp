// Choice lists drawn from a table, with their condition, on every road.
#include "core/schema/rules/choice_list.hpp"

#include <gtest/gtest.h>

#include "core/json/roads_testing.hpp"

namespace velk::core::design {
namespace list_from_test {

using namespace json::road_checks;

constexpr std::string_view kPlain = R"({"table":"cities","field":"name","when":null,"order_by":null,"only":false})";

TEST(ListFromJson, RoundTripsAndReads) {
  expect_round_trip(ListFrom{"cities", "name"}, kPlain);
  expect_round_trip(
      ListFrom{"cities", "name", ListWhen{"country", Value::text("NL")}, "rank", true},
      R"({"table":"cities","field":"name","when":{"field":"country","value":{"type":"text","value":"NL"}},"order_by":"rank","only":true})");
  expect_round_trip(ListWhen{"f", Value::null()}, R"({"field":"f","value":{"type":"null"}})");
  expect_reads_as<ListFrom>(R"({"table":"cities","field":"name"})", kPlain);
  expect_reads_as<ListFrom>(R"(["cities","name"])", kPlain);
  expect_reads_as<ListFrom>(
      R"({"only":false,"order_by":null,"when":null,"field":"name","table":"cities","x":{"a":[]}})", kPlain);
  expect_reads_as<ListFrom>(
      R"(["cities","name",["country",{"type":"integer","value":3}]])",
      R"({"table":"cities","field":"name","when":{"field":"country","value":{"type":"integer","value":3}},"order_by":null,"only":false})");
  EXPECT_EQ(json::byte_count(ListFrom{"c\"", "\x02", ListWhen{"é", Value::number(0.5)}, "o", true}),
            json::to_text(ListFrom{"c\"", "\x02", ListWhen{"é", Value::number(0.5)}, "o", true}).size());
}

TEST(ListFromJson, Refusals) {
  struct Case {
    std::string_view input, message;
  };
  const Case cases[] = {
      {"5", "invalid type: integer `5`, expected struct ListFrom"},
      {"[]", "invalid length 0, expected struct ListFrom with 5 elements"},
      {R"(["t"])", "invalid length 1, expected struct ListFrom with 5 elements"},
      {R"({"table":1,"field":"f"})", "invalid type: integer `1`, expected a string"},
      {R"({"table":"t","field":"f","order_by":2})", "invalid type: integer `2`, expected a string"},
      {R"({"table":"t","field":"f","only":null})", "invalid type: null, expected a boolean"},
      {R"({"table":"t","field":"f","when":"x"})", "invalid type: string \"x\", expected struct ListWhen"},
      {R"({"table":"t","field":"f","when":["g"]})", "invalid length 1, expected struct ListWhen with 2 elements"},
      {R"({"table":"t","field":"f","when":{"field":"g"}})", "missing field `value`"},
      {R"({"table":"t","field":"f","when":{"value":{"type":"null"}}})", "missing field `field`"},
      {R"({"table":"t","field":"f","when":{"field":"g","value":3}})",
       "invalid type: integer `3`, expected adjacently tagged enum Value"},
      {R"({"table":"t","table":"t","field":"f"})", "duplicate field `table`"},
      {R"({"table":"t","field":"f","when":null,"when":null})", "duplicate field `when`"},
      {"{}", "missing field `table`"},
      {R"({"table":"t"})", "missing field `field`"},
  };
  for (const Case& c : cases) expect_refused<ListFrom>(c.input, c.message);
  EXPECT_EQ(refusal(via_content<ListFrom>(R"(["t","f",null,null,false,1])")),
            "invalid length 6, expected 5 elements in sequence");
  EXPECT_EQ(refusal(via_content<ListFrom>(R"(["t","f",["g",{"type":"null"},1]])")),
            "invalid length 3, expected 2 elements in sequence");
}

}  // namespace list_from_test
}  // namespace velk::core::design
